// The crop dialog "裁剪": four sliders cut margins off the picture, the preview veils what is cut, and
// "裁好了" makes the kept part the work's crop and converts again.
import { $, S, dialog, close, level } from "../work/frame.js";
import { useCrop, sourceChanged } from "../work/changes.js";
import { live } from "../adjust/panel.js";
import { esc } from "../src/markup.js";
import { view, marginsOf, areaOf, moveMargin, percent, cropLayout } from "./crop.js";

const veil = "#201b1888";

const sliders = [
  ["left", "cropLeft", "左边裁掉"],
  ["top", "cropTop", "上边裁掉"],
  ["right", "cropRight", "右边裁掉"],
  ["bottom", "cropBottom", "下边裁掉"],
];

function sliderRow(id, title, value) {
  return (
    `<div class="row"><label for="${id}">${esc(title)}</label>` +
    `<input id="${id}" type="range" min="0" max="90" step="1" value="${value}"></div>`
  );
}

function draw(picture, margins) {
  const canvas = $("cropView");
  const g = canvas.getContext("2d");
  const { x, y, width, height, keep } = cropLayout(picture.width, picture.height, margins);
  g.clearRect(0, 0, view.width, view.height);
  g.imageSmoothingQuality = "high";
  g.drawImage(picture, x, y, width, height);
  // Everything of the picture outside the kept rectangle goes under the veil.
  g.beginPath();
  g.rect(x, y, width, height);
  g.rect(keep.x, keep.y, keep.width, keep.height);
  g.fillStyle = veil;
  g.fill("evenodd");
}

/** Opens the crop dialog for the source picture (a picture file only). */
export function openCrop() {
  const picture = S.source;
  if (!picture || !S.src) return;
  let margins = marginsOf(S.area);
  dialog(
    "裁剪",
    `<canvas id="cropView" class="preview" width="${view.width}" height="${view.height}" aria-hidden="true"></canvas>` +
      sliders.map(([side, id, title]) => sliderRow(id, title, percent(margins[side]))).join("") +
      '<button id="cropDone" class="primary">裁好了</button>',
  );
  draw(picture, margins);
  for (const [side, id] of sliders) {
    const slider = $(id);
    slider.addEventListener("input", () => {
      const moved = moveMargin(margins, side, Number(slider.value));
      margins = moved.margins;
      slider.value = String(moved.value);
      level(slider);
      draw(picture, margins);
    });
  }
  $("cropDone").addEventListener("click", () => {
    useCrop(areaOf(margins));
    close();
    sourceChanged();
    live();
  });
}
