// The retouch page's colour controls: the tray, the picker, the whole-colour swap and the merge hint.
import { $, all, S, press, toast, dialog, close, isNarrow, onNarrow, measureWord, strays, hooks, lab } from "../work/frame.js";
import { checkpoint, refresh } from "../work/changes.js";
import { choose } from "../edit/rail.js";
import { trayRows, pickerMatches, swapCandidates, hintKey, hintTexts, applyMerge, applySwap } from "./rows.js";

let ignored = null;

const esc = (t) => String(t).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);

/** Markup of a colour dot of palette index i; size "big" gives the large dot. */
export function bead(i, size) {
  const hex = S.pal[i] ? S.pal[i][1] : "#0000";
  return `<i class="dot${size ? ` ${size}` : ""}" style="--c:${esc(hex)}"></i>`;
}

/** The dot followed by the colour code. */
export function swatch(i) {
  return `${bead(i)}<b>${esc(S.pal[i][0])}</b>`;
}

/** The tray's title: the number of colours of the grid. */
export function trayTitle() {
  const el = $("trayTitle");
  if (el) el.textContent = `${S.counts.length} 种颜色`;
}

/** Rebuilds the tray's rows. */
export function drawTray() {
  const list = $("rows");
  if (!list || !S.pal) return;
  const word = measureWord(S.craft);
  list.innerHTML = trayRows(S.counts, S.ink, S.pal.length)
    .map(
      ([id, n]) =>
        `<button class="row" data-id="${id}" aria-label="${esc(S.pal[id][0])}，${n} ${word}">${bead(id)}<b>${esc(
          S.pal[id][0],
        )}</b><small>${n}</small></button>`,
    )
    .join("");
  for (const b of list.children) b.addEventListener("click", () => select(Number(b.dataset.id)));
}

/** Brings the ink-dependent controls up to date. */
export function updateInk() {
  if (!S.pal) return;
  $("allColors").textContent = isNarrow() ? "全部颜色" : `全部 ${S.pal.length} 色`;
  for (const b of all("#rows .row")) press(b, Number(b.dataset.id) === S.ink);
  const used = S.counts.some(([id]) => id === S.ink);
  const sw = $("swapInk");
  sw.disabled = !used;
  sw.textContent = used ? `换掉 ${S.pal[S.ink][0]}` : "整色换掉";
}

/** Sets the drawing colour. */
export function select(i) {
  S.ink = i;
  if (S.tool !== "PaintBucket") choose("Pencil");
  const rows = $("rows").children.length;
  const inGrid = S.counts.some(([id]) => id === i);
  if (rows !== S.counts.length || !inGrid) drawTray();
  updateInk();
  const on = $("rows").querySelector(".on");
  if (on && on.scrollIntoView) on.scrollIntoView({ block: "nearest", inline: "nearest" });
}

/** Opens the palette picker; the callback gets the chosen index. */
export function picker(callback, title = `全部颜色 · ${S.brand}`) {
  dialog(
    title,
    `<input id="pickFind" type="search" placeholder="搜索色号" aria-label="搜索色号"><div id="pickGrid" class="pick"></div>`,
  );
  const gridEl = $("pickGrid");
  const show = () => {
    const hits = pickerMatches(S.pal, $("pickFind").value);
    if (!hits.length) {
      gridEl.innerHTML = `<p class="none">没有匹配的色号</p>`;
      return;
    }
    gridEl.innerHTML = hits.map((i) => `<button class="swatch" data-id="${i}">${swatch(i)}</button>`).join("");
    for (const b of gridEl.children) {
      press(b, Number(b.dataset.id) === S.ink);
      b.addEventListener("click", () => {
        close();
        callback(Number(b.dataset.id));
      });
    }
  };
  $("pickFind").addEventListener("input", show);
  show();
  const on = gridEl.querySelector(".on");
  if (on) gridEl.scrollTop = on.offsetTop - gridEl.offsetTop - gridEl.clientHeight / 2 + on.offsetHeight / 2;
}

function squared(a, b) {
  const p = S.pal[a][1];
  const q = S.pal[b][1];
  const rgb = (h) => [1, 3, 5].map((k) => parseInt(h.slice(k, k + 2), 16));
  const [l1, a1, b1] = lab(...rgb(p));
  const [l2, a2, b2] = lab(...rgb(q));
  return (l1 - l2) ** 2 + (a1 - a2) ** 2 + (b1 - b2) ** 2;
}

/** Opens the whole-colour swap for palette index id. */
export function swap(id) {
  const n = (S.counts.find(([i]) => i === id) || [id, 0])[1];
  const stock = hooks.inventory().stock || {};
  const word = measureWord(S.craft);
  const list = swapCandidates(id, S.counts, S.pal, stock, squared);
  dialog(
    `把 ${S.pal[id][0]} 整色换掉`,
    `<p>${n} ${word}会一起换，换完可以撤销。</p>
     <div class="swaps">${list
       .map((c) => `<button class="swapTo" data-id="${c.id}">${bead(id)}<span>→</span>${swatch(c.id)}<small>${c.note}</small></button>`)
       .join("")}</div>
     <button id="swapAll" class="soft">从全部颜色里挑</button>`,
  );
  const apply = (to) => {
    if (to === id) {
      close();
      return;
    }
    checkpoint();
    applySwap(S.cells, id, to);
    if (S.ink === id) S.ink = to;
    refresh(true, true);
    close();
    toast(`${S.pal[id][0]} 都换成 ${S.pal[to][0]} 了`, "撤销", () => $("strip").querySelector(".undo").click());
  };
  for (const b of all("#body .swapTo")) b.addEventListener("click", () => apply(Number(b.dataset.id)));
  $("swapAll").addEventListener("click", () => picker(apply, "换成哪种颜色"));
}

/** Shows or hides the merge hint for the current grid. */
export function renderHint() {
  const el = $("hint");
  const plan = S.counts.length ? strays(S.counts, S.pal) : null;
  if (!plan || hintKey(S.wid, plan) === ignored) {
    el.hidden = true;
    return;
  }
  const t = hintTexts(plan, S.pal, measureWord(S.craft));
  $("hintTitle").textContent = t.title;
  $("hintText").textContent = t.text;
  $("hintGo").textContent = t.action;
  el.hidden = false;
  $("hintGo").onclick = () => {
    checkpoint();
    S.ink = applyMerge(S.cells, plan.map, S.ink);
    refresh(true, true);
    toast(`合并好了，现在 ${S.counts.length} 种颜色`, "撤销", () => $("strip").querySelector(".undo").click());
  };
  $("hintClose").onclick = () => {
    ignored = hintKey(S.wid, plan);
    el.hidden = true;
  };
}

/** Wires the tray's buttons. */
export function initTray() {
  $("swapInk").addEventListener("click", () => swap(S.ink));
  $("allColors").addEventListener("click", () => picker(select));
  // The all-colours button is worded by layout.
  onNarrow(updateInk);
}
