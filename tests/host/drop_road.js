// Placed in the real page by the host's test build after page_road.js: once the page has started,
// watches the drop overlay and waits for the picture the test drags onto the window to start a new
// work on the adjust page; reports the work's name and size and whether the overlay showed.
road(async (report, { $, until }) => {
  const app = await import(new URL("/app.js", location.href).href);
  await until(() => app.S.opened);
  report.overlay = false;
  new MutationObserver(() => (report.overlay ||= !$("drop").hidden)).observe($("drop"), { attributes: true });
  await until(() => app.S.page === "adjust" && $("title").textContent === "drop-test");
  report.size = [app.S.w, app.S.h];
  report.overlayAfter = !$("drop").hidden;
});
