// Placed in the real page by the host's test build after page_road.js: opens the export page for the
// sample work, saves its PDF through the host's save dialog and reports what the page showed.
road(async (report, { $, until }) => {
  const app = await import(new URL("/app.js", location.href).href);
  await until(() => app.S.opened && app.S.cells);
  report.desktop = app.env.desktop;
  app.go("export");
  report.pages = $("pages").textContent;
  $("saveFile").click();
  report.busy = $("saveFile").textContent;
  await until(() => !$("saveFile").disabled);
  report.toast = $("toast").hidden ? null : $("toast").textContent;
  report.after = $("saveFile").textContent;
});
