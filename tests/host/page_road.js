// Put in front of each script the host's test build places in the real page (TOVEL_TEST_PAGE_SCRIPT):
// road(steps, report) waits for the page's document, runs the test's steps with two helpers and saves
// the report through Studio.Save as the run's last save; a failure is reported as `error`.
const road = async (steps, report = {}) => {
  if (document.readyState === "loading") await new Promise((r) => addEventListener("DOMContentLoaded", r));
  const $ = (id) => document.getElementById(id);
  const until = async (condition) => {
    for (const end = Date.now() + 60000; !(await condition()); ) {
      if (Date.now() > end) throw new Error("timed out waiting for " + condition);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  try {
    await steps(report, { $, until });
  } catch (e) {
    report.error = String(e) + (e && e.stack ? "\n" + e.stack : "");
  }
  const bytes = new TextEncoder().encode(JSON.stringify(report));
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  await window.nativeBridge.call("Studio.Save", "json", btoa(binary));
};
