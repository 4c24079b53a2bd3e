// The board map: the picture a pixel a cell, the board lines, numbered badges, and on the assembly page
// the finished boards veiled and the current one outlined.
import { S } from "../work/frame.js";
import { mapLayout } from "./boards.js";
import { mini } from "../board/paint.js";

const ink = "#1b1a17";

function badge(g, x, y, font, text) {
  const side = 1.5 * font;
  g.fillStyle = ink;
  g.beginPath();
  g.roundRect(x, y, side, side, 0.35 * font);
  g.fill();
  g.fillStyle = "#fffefa";
  g.fillText(text, x + side / 2, y + side / 2 + 1, 1.35 * font);
}

/**
 * Draws the open work's board map into canvas. `boards` is the tally's board list; `current` is the
 * board to outline, −1 for none (without one, finished boards are neither veiled nor ticked).
 */
export function drawMap(canvas, boards, current = -1) {
  const { w, h } = S;
  const n = S.spec.plate;
  const { s, width, height, font, badges } = mapLayout(w, h, n);
  canvas.width = width;
  canvas.height = height;
  const g = canvas.getContext("2d");
  g.clearRect(0, 0, width, height);
  g.imageSmoothingEnabled = false;
  const picture = document.createElement("canvas");
  mini(picture, S);
  g.drawImage(picture, 0, 0, width, height);
  if (boards.length < 2) return;
  g.font = `650 ${font}px Geist, sans-serif`;
  g.textAlign = "center";
  g.textBaseline = "middle";
  boards.forEach((b, i) => {
    const veiled = current >= 0 && b.total > 0 && b.made === b.total;
    if (veiled) {
      g.fillStyle = "#b9c8d2b0";
      g.fillRect(b.x * s, b.y * s, b.cols * s, b.rows * s);
    }
    if (badges) badge(g, b.x * s + 6, b.y * s + 6, font, veiled ? "✓" : String(i + 1));
  });
  g.strokeStyle = ink;
  g.lineWidth = badges ? 2.5 : 1;
  g.setLineDash(badges ? [8, 6] : []);
  g.beginPath();
  for (let x = n; x < w; x += n) {
    g.moveTo(x * s, 0);
    g.lineTo(x * s, height);
  }
  for (let y = n; y < h; y += n) {
    g.moveTo(0, y * s);
    g.lineTo(width, y * s);
  }
  g.stroke();
  g.setLineDash([]);
  const b = boards[current];
  if (b) {
    g.strokeStyle = "#ff6a45";
    g.lineWidth = 7;
    g.strokeRect(b.x * s + 3.5, b.y * s + 3.5, b.cols * s - 7, b.rows * s - 7);
  }
}
