// Placed in the real page by the host's test build after page_road.js: saves where the home page's
// blank-board start stands in the window (the test clicks it there); once its dialog is open, notes
// whether the dialog's close button shows the focus ring, closes the dialog and focuses the start
// button, and says so (the test then presses Enter); reports the ring of the dialog opened by the key.
road(async (report, { $, until }) => {
  const app = await import(new URL("/app.js", location.href).href);
  await until(() => app.S.opened);
  app.go("home");
  const frames = async () => {
    for (let i = 0; i < 2; i++) await new Promise((r) => requestAnimationFrame(r));
  };
  const tell = (value) => {
    const bytes = new TextEncoder().encode(JSON.stringify(value));
    return window.nativeBridge.call("Studio.Save", "json", btoa(String.fromCharCode(...bytes)));
  };
  const ring = () => ({ focused: document.activeElement.id, ring: document.activeElement.matches(":focus-visible") });
  const start = $("blankStart");
  const r = start.getBoundingClientRect();
  await tell({ x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2), viewHeight: innerHeight });
  await until(() => $("modal").open);
  await frames();
  report.clicked = ring();
  app.close();
  start.focus();
  await tell({ closed: true });
  await until(() => $("modal").open);
  await frames();
  report.typed = ring();
});
