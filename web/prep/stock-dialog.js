// The stock dialog of the home page ("我的豆子"): pack size, pack price and the beads owned of every
// colour of the open work's family, edited on a copy and written on "保存".
import { $, S, all, dialog, close, hooks, onWire, palettes, stockBrand } from "../work/frame.js";
import { field, fits } from "../src/dom.js";
import { esc } from "../src/markup.js";
import { pickerMatches } from "../tray/rows.js";
import { bead } from "../tray/tray.js";
import { inventory, keepStock } from "./page.js";

/** Palette indices matching the search: those owned or used first, then the rest, each in palette order. */
export function stockOrder(pal, text, owned, used) {
  const hits = pickerMatches(pal, text);
  const first = (i) => (owned[pal[i][0]] || 0) > 0 || used.has(i);
  return [...hits.filter(first), ...hits.filter((i) => !first(i))];
}

function rowMarkup(pal, i, n) {
  const code = esc(pal[i][0]);
  return `<label class="stockRow"><span class="sw"><i class="dot" style="--c:${esc(pal[i][1])}"></i><b>${code}</b></span>` +
    `<input type="number" min="0" max="9999999" step="1" inputmode="numeric" placeholder="0" data-code="${code}"` +
    ` value="${n > 0 ? n : ""}" aria-label="${code} 家里有"></label>`;
}

/** Opens the stock dialog for the open work's family. */
export function stockDialog() {
  const pal = palettes()[S.brand];
  const record = inventory();
  const copy = { ...record.stock };
  const used = new Set(S.counts.map(([id]) => id));
  dialog(
    `我的豆子 · ${stockBrand(S.brand)}`,
    `<p>填上家里有的数量，备豆时会自动扣掉。</p>
     <div class="pair stockHead">${field("stockPack", "每包颗数", record.pack, 1, 100000)}${field("stockPrice", "每包多少钱", record.price, 0, 100000, 0.01)}</div>
     <input id="stockFind" type="search" placeholder="搜索色号" aria-label="搜索色号">
     <div id="stockList" class="stockList"></div>
     <button id="stockSave" class="ink">保存</button>`,
  );
  const list = $("stockList");
  const fill = () => {
    list.innerHTML = stockOrder(pal, $("stockFind").value, copy, used).map((i) => rowMarkup(pal, i, copy[pal[i][0]] || 0)).join("");
  };
  $("stockFind").addEventListener("input", fill);
  list.addEventListener("input", (e) => {
    const input = e.target;
    if (!input.matches("input[data-code]") || !input.checkValidity()) return;
    copy[input.dataset.code] = input.value === "" ? 0 : Number(input.value);
  });
  $("stockSave").addEventListener("click", () => {
    const counts = all("#stockList input[data-code]");
    if (!fits("stockPack", "stockPrice")) return;
    const bad = counts.find((input) => !input.checkValidity());
    if (bad) {
      bad.reportValidity();
      return;
    }
    if (!keepStock({ pack: Number($("stockPack").value), price: Number($("stockPrice").value), stock: copy })) return;
    close();
    if (S.page === "prep") hooks.renderPrep();
  });
  fill();
}

onWire(() => $("myBeads").addEventListener("click", stockDialog));
