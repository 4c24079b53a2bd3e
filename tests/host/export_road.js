// Placed in the real page by the host's test build (TOVEL_TEST_PAGE_SCRIPT): opens the export page for
// the sample work, saves its PDF through the host's save dialog and saves what it saw through
// Studio.Save as the test's report.
(async () => {
  const report = {};
  if (document.readyState === "loading") await new Promise((r) => addEventListener("DOMContentLoaded", r));
  const $ = (id) => document.getElementById(id);
  const until = async (condition) => {
    for (const end = Date.now() + 60000; !(await condition()); ) {
      if (Date.now() > end) throw new Error("timed out waiting for " + condition);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  try {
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
  } catch (e) {
    report.error = String(e) + (e && e.stack ? "\n" + e.stack : "");
  }
  const bytes = new TextEncoder().encode(JSON.stringify(report));
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  await window.nativeBridge.call("Studio.Save", "json", btoa(binary));
})();
