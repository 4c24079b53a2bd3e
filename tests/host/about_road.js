// Placed in the real page by the host's test build after page_road.js: watches for worker
// registrations, opens the about dialog, presses the update button and reports what it saw.
{
  const report = { registerCalls: 0 };
  // Placed before the page's own scripts: every attempt to register a worker is counted.
  const workers = navigator.serviceWorker;
  if (workers) {
    const register = workers.register.bind(workers);
    workers.register = (...args) => (report.registerCalls++, register(...args));
  }
  road(async (report, { $, until }) => {
    await until(async () => (await import(new URL("/app.js", location.href).href)).S.opened);
    $("apps").click();
    report.caption = $("caption").textContent;
    $("update").click();
    report.busy = [$("update").textContent, $("update").disabled];
    await until(() => !$("update").disabled);
    report.after = [$("update").textContent, $("update").disabled];
    report.toast = $("toast").hidden ? null : $("toast").textContent;
    report.registrations = workers ? (await workers.getRegistrations()).length : 0;
  }, report);
}
