// The work area's wiring, in one place: the hooks it fills, which module answers which announcement of
// the open work's changes (web/work/changes.js; subscribers of one announcement run in the order listed
// here), and what its modules set up when the page starts.
import { provide, onWire, hooks, heading, nameTip, S } from "./frame.js";
import { on, provideSettings } from "./changes.js";
import { initBoard, resetView, paint } from "../board/board.js";
import { initRail, choose } from "../edit/rail.js";
import { initEditor, historyButtons, stroke } from "../edit/editor.js";
import { initTray, renderHint, drawTray, updateInk, trayTitle } from "../tray/tray.js";
import { initPanel, drawRaw, labels, sizeCaptions, settings, useSettings, showSize, showFigures,
  adaptToSource } from "../adjust/panel.js";
import { generate, scout, endConversion, overtake, dropMeans } from "../convert/generate.js";
import { initIntake, gridArrived } from "../convert/intake.js";

provide({ resetView, drawRaw, scout, labels, generate, endConversion, renderHint, stroking: () => stroke });

// Undo frames carry the panel's options, crop and width.
provideSettings({ settings, useSettings });

// A grid went in: a new work starts with the pencil and a fitted board; a frame of another size or crop
// fits the board and redraws the picture.
on("grid", ({ fresh }) => fresh && choose("Pencil"));
on("grid", ({ fresh, resized }) => (fresh || resized) && resetView());
on("grid", ({ cause, resized }) => cause === "frame" && resized && drawRaw());
// A picture start whose first grid is owed ends when another work's grid goes in.
on("grid", gridArrived);

// The refresh after every change.
on("paint", paint);
on("controls", historyButtons);
on("controls", nameTip);
on("controls", showSize);
on("figures", ({ beads }) => showFigures(beads));
// Hand edits change the finished size too (a grid without beads has none).
on("figures", sizeCaptions);
on("figures", trayTitle);
on("heading", heading);
on("save", () => hooks.persist());
on("tray", drawTray);
on("tray", updateInk);
on("page", ({ page }) => page === "retouch" && renderHint());

// After an install the tray follows the ink it picked, then the panel relabels.
on("ink", drawTray);
on("ink", updateInk);
on("installed", labels);

// A history step overtakes any scheduled or running conversion; on the adjust page the previews follow.
on("moving", overtake);
on("moved", () => S.page === "adjust" && scout());

// A new source picture (or crop): the panel adapts, the area means are dropped, the previews follow.
on("source", adaptToSource);
on("source", dropMeans);
on("source", scout);

onWire(() => {
  initBoard();
  initRail();
  initEditor();
  initTray();
  initPanel();
  initIntake();
});
