// The colour tray's rows, the picker's search, the whole-colour swap candidates and the merge hint's
// texts. Pure: palettes are lists of [code, hex], counts are [index, cells] pairs.

/** The tray's rows: `counts` in order, with the ink in front at count 0 when the grid does not use it. */
export function trayRows(counts, ink, paletteSize) {
  const valid = Number.isInteger(ink) && ink >= 0 && ink < paletteSize;
  if (valid && !counts.some(([id]) => id === ink)) return [[ink, 0], ...counts];
  return counts.slice();
}

/**
 * Indices of the palette whose code contains the search text, both upper-cased, in palette order.
 * A plain substring test: the user's text is never read as a pattern.
 */
export function pickerMatches(pal, text) {
  const q = String(text).trim().toUpperCase();
  const out = [];
  for (let i = 0; i < pal.length; i++) if (pal[i][0].toUpperCase().includes(q)) out.push(i);
  return out;
}

/**
 * Candidates of a whole-colour swap of palette index id, in nearness order, each with its note.
 * `distance(a, b)` answers the squared Oklab distance of two palette indices; `stock` maps codes to beads.
 */
export function swapCandidates(id, counts, pal, stock, distance) {
  const used = new Map(counts);
  const n = used.get(id) || 0;
  const near = [];
  for (let i = 0; i < pal.length; i++) if (i !== id) near.push([i, distance(id, i)]);
  // Stable: equal distances keep palette order.
  near.sort((a, b) => a[1] - b[1]);
  const enough = (i) => (Number(stock[pal[i][0]]) || 0) - (used.get(i) || 0) >= n;
  const pick = new Set();
  let inGrid = 0;
  let stocked = 0;
  for (const [i] of near) {
    if (inGrid < 3 && used.has(i)) {
      pick.add(i);
      inGrid++;
    }
    if (stocked < 3 && enough(i)) {
      pick.add(i);
      stocked++;
    }
  }
  for (const [i] of near.slice(0, 4)) pick.add(i);
  return near
    .filter(([i]) => pick.has(i))
    .map(([i]) => ({ id: i, note: enough(i) ? "家里够用" : used.has(i) ? "图里已经有" : "要新买" }));
}

/** The dismissal key of a merge plan: the work's id followed by the rare indices joined with ",". */
export function hintKey(wid, plan) {
  return wid + plan.ids.join(",");
}

/** Title, text and action label of the merge hint for a plan of `strays`. */
export function hintTexts(plan, pal, measure) {
  const k = plan.ids.length;
  const codes = plan.ids.map((i) => pal[i][0]);
  if (k === 1) {
    return {
      title: `${codes[0]} 一共只用 ${plan.beads} ${measure}`,
      text: "它可以并进相近色，不用单独买一包。",
      action: `合并，变成 ${plan.left} 种颜色`,
    };
  }
  const subject = codes.slice(0, 4).join("、") + (k > 4 ? " 等" : "");
  return {
    title: `有 ${k} 种颜色一共只用 ${plan.beads} ${measure}`,
    text: `${subject}可以并进相近色，不用单独买 ${k} 包。`,
    action: `合并，变成 ${plan.left} 种颜色`,
  };
}

/** Every cell of a rare colour takes its mapped kept colour. Answers the ink after the merge. */
export function applyMerge(cells, map, ink) {
  for (let i = 0; i < cells.length; i++) {
    const to = map.get(cells[i]);
    if (to !== undefined) cells[i] = to;
  }
  return map.has(ink) ? map.get(ink) : ink;
}

/** Every cell of colour `from` becomes `to`. */
export function applySwap(cells, from, to) {
  for (let i = 0; i < cells.length; i++) if (cells[i] === from) cells[i] = to;
}
