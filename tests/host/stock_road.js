// Placed in the real page by the host's test build after page_road.js: opens a stored work on the
// preparation page with 120 H7 beads at home, saves where the H7 stock field stands in the window (the
// test clicks it there), and again once the click is done (the test then types "7"); reports what the
// field and the stock record then hold.
{
  // Before the page's own scripts: the work and the stock that start-up reads.
  localStorage.setItem(
    "tovel-working",
    JSON.stringify({
      id: "stockfield", stage: "prep", at: 0, edited: true, zoneDone: {}, w: 4, h: 4, name: "存量",
      brand: "MARD 221 · 通用", craft: 0, cells: new Array(16).fill(189), spec: { diameter: 2.6, pitch: 2.8, plate: 52 },
      finished: [], imageId: "", area: [0, 0, 1, 1], time: 1,
    }),
  );
  localStorage.setItem("tovel-stock:MARD 221", JSON.stringify({ stock: { H7: 120 }, pack: 100, price: 0 }));
  road(async (report, { $, until }) => {
    const app = await import(new URL("/app.js", location.href).href);
    await until(() => app.S.opened && app.S.cells);
    app.go("prep");
    const field = document.querySelector('#ledger input[data-code="H7"]');
    const r = field.getBoundingClientRect();
    const tell = (value) => {
      const bytes = new TextEncoder().encode(JSON.stringify(value));
      return window.nativeBridge.call("Studio.Save", "json", btoa(String.fromCharCode(...bytes)));
    };
    const clicked = new Promise((r) => field.addEventListener("click", r, { once: true }));
    await tell({ x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2), viewHeight: innerHeight });
    // The web view may deliver a key typed at once before the click: the test waits for this.
    await clicked;
    await tell({ clicked: true });
    await until(() => field.value !== "120");
    report.value = field.value;
    report.stock = JSON.parse(localStorage.getItem("tovel-stock:MARD 221")).stock;
  });
}
