// Placed in the real page by the host's test build after page_road.js: opens a stored work on the
// retouch page, flips it with the mirror button, saves a note that it is ready (the test then picks
// Edit > Undo in the menu bar), saves another once the flip is undone (the test then picks Edit > Redo)
// and reports the first row of the grid after each step.
{
  // Before the page's own scripts: the work that start-up reads, one bead in the top left corner.
  const cells = new Array(16).fill(-1);
  cells[0] = 189;
  localStorage.setItem(
    "tovel-working",
    JSON.stringify({
      id: "menuedit", stage: "retouch", at: 0, edited: true, zoneDone: {}, w: 4, h: 4, name: "菜单",
      brand: "MARD 221 · 通用", craft: 0, cells, spec: { diameter: 2.6, pitch: 2.8, plate: 52 },
      finished: [], imageId: "", area: [0, 0, 1, 1], time: 1,
    }),
  );
  road(async (report, { $, until }) => {
    const app = await import(new URL("/app.js", location.href).href);
    await until(() => app.S.opened && app.S.cells);
    app.go("retouch");
    const row = () => [...app.S.cells.slice(0, 4)];
    const tell = (value) => {
      const bytes = new TextEncoder().encode(JSON.stringify(value));
      return window.nativeBridge.call("Studio.Save", "json", btoa(String.fromCharCode(...bytes)));
    };
    $("mirror").click();
    report.mirrored = row();
    await tell({ ready: true });
    await until(() => app.S.cells[0] === 189);
    report.undone = row();
    await tell({ undone: true });
    await until(() => app.S.cells[3] === 189);
    report.redone = row();
  });
}
