// The board and bead dialog: presets, the plate size, the measured bead size and peg pitch, and the
// change of the work's board specification (with the progress it clears when the plate changes).
import { $, S, all, press, dialog, close, toast, hooks } from "../work/frame.js";
import { refresh, touched } from "../work/changes.js";
import { fits } from "../src/dom.js";
import { place } from "../board/board.js";
import { presets, plates, presetOn, plateOn } from "./boards.js";

function markup() {
  const { diameter, pitch, plate } = S.spec;
  return `<div class="pair presets">${presets
    .map((p, i) => `<button class="soft" data-preset="${i}">${p.label}</button>`)
    .join("")}</div>
    <label class="row"><span>板子每边几格</span><input id="plateSize" type="number" min="10" max="160" step="1" required inputmode="numeric" value="${plate}"></label>
    <div class="pair plates">${plates.map((n) => `<button class="soft" data-plate="${n}">${n}</button>`).join("")}</div>
    <details id="ownSize">
      <summary>自己量的尺寸</summary>
      <label class="row"><span>豆子直径 · mm</span><input id="beadSize" type="number" min="1" max="10" step="0.01" required inputmode="decimal" value="${diameter}"></label>
      <label class="row"><span>两根柱子的间距 · mm</span><input id="pegPitch" type="number" min="1" max="12" step="0.01" required inputmode="decimal" value="${pitch}"></label>
      <p>用直尺量第 1 根到第 11 根柱子的中心距离，再除以 10。</p>
    </details>
    <button id="specOK" class="ink">就用这个</button>`;
}

function pressedStates() {
  const d = $("beadSize").value;
  const p = $("pegPitch").value;
  for (const b of all("#body [data-preset]")) press(b, presetOn(presets[Number(b.dataset.preset)], d, p));
  for (const b of all("#body [data-plate]")) press(b, plateOn(Number(b.dataset.plate), $("plateSize").value));
}

/** Empties every progress mark: the work's and those every undo and redo frame would bring back. */
function clearProgress() {
  S.zoneDone = {};
  S.finished = new Set();
  S.at = 0;
  // Boards are counted anew after a plate change, so marks kept in the history would land on other boards.
  for (const f of [...S.undo, ...S.redo]) {
    f.zoneDone = {};
    f.finished = [];
  }
}

function apply() {
  const diameter = $("beadSize");
  const pitch = $("pegPitch");
  const below = Number(pitch.value) < Number(diameter.value);
  if (below || !diameter.checkValidity() || !pitch.checkValidity()) $("ownSize").open = true;
  if (!fits("beadSize", "pegPitch", "plateSize")) return;
  if (below) {
    toast("柱子间距不能小于豆子直径");
    return;
  }
  const next = { diameter: Number(diameter.value), pitch: Number(pitch.value), plate: Number($("plateSize").value) };
  if (next.plate !== S.spec.plate) {
    if (touched() && !confirm("换板子后分块会变，已经拼的进度要重新记。继续吗？")) return;
    clearProgress();
  }
  S.spec = next;
  close();
  refresh(false);
  hooks.labels();
  place();
}

/** Opens the board and bead dialog. */
export function boardDialog() {
  dialog("板子和豆子", markup());
  for (const b of all("#body [data-preset]")) {
    b.addEventListener("click", () => {
      const p = presets[Number(b.dataset.preset)];
      $("beadSize").value = String(p.diameter);
      $("pegPitch").value = String(p.pitch);
      $("plateSize").value = String(p.plate);
      pressedStates();
    });
  }
  for (const b of all("#body [data-plate]")) {
    b.addEventListener("click", () => {
      $("plateSize").value = b.dataset.plate;
      pressedStates();
    });
  }
  for (const id of ["beadSize", "pegPitch", "plateSize"]) $(id).addEventListener("input", pressedStates);
  $("specOK").addEventListener("click", apply);
  pressedStates();
}
