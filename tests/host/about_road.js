// Placed in the real page by the host's test build (TOVEL_TEST_PAGE_SCRIPT): watches for worker
// registrations, opens the about dialog, presses the update button and saves what it saw through
// Studio.Save as the test's report.
(async () => {
  const report = { registerCalls: 0 };
  // Placed before the page's own scripts: every attempt to register a worker is counted.
  const workers = navigator.serviceWorker;
  if (workers) {
    const register = workers.register.bind(workers);
    workers.register = (...args) => (report.registerCalls++, register(...args));
  }
  if (document.readyState === "loading") await new Promise((r) => addEventListener("DOMContentLoaded", r));
  const $ = (id) => document.getElementById(id);
  const until = async (condition) => {
    for (const end = Date.now() + 60000; !(await condition()); ) {
      if (Date.now() > end) throw new Error("timed out waiting for " + condition);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  try {
    await until(async () => (await import(new URL("/app.js", location.href).href)).S.opened);
    $("apps").click();
    report.caption = $("caption").textContent;
    $("update").click();
    report.busy = [$("update").textContent, $("update").disabled];
    await until(() => !$("update").disabled);
    report.after = [$("update").textContent, $("update").disabled];
    report.toast = $("toast").hidden ? null : $("toast").textContent;
    report.registrations = workers ? (await workers.getRegistrations()).length : 0;
  } catch (e) {
    report.error = String(e) + (e && e.stack ? "\n" + e.stack : "");
  }
  const bytes = new TextEncoder().encode(JSON.stringify(report));
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  await window.nativeBridge.call("Studio.Save", "json", btoa(binary));
})();
