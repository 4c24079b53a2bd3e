// The home page's cards: the open work and the stored works with their status, and the sample card.
import { $, S } from "../work/frame.js";
import { go } from "../src/nav.js";
import { libraryEntries, openSample, openWork, pristine, snapshot, valid } from "../work/works.js";
import { nameOf } from "../work/sanitise.js";
import { mini } from "../board/paint.js";
import { cardsFor, listWorks } from "./rules.js";
import { stateOf } from "./status.js";
import { engineStarted, sampleWork } from "./sample-work.js";

/**
 * The works to list: the open work first with its latest state (unless there is no grid or it is the
 * untouched sample), then every valid stored work but the open one's entry, in stored order.
 */
export function myWorks() {
  // While a new work's first grid is owed, the grid on screen is the work before, filed already.
  const listed = S.cells && !S.owed && !pristine();
  return listWorks({ open: listed ? snapshot() : null, openId: S.wid, entries: libraryEntries(), isValid: valid });
}

/** An element with a class and, when given, its text. */
export function part(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

/** A record's grid as a thumbnail, a pixel a cell. */
export function thumbnail(record) {
  const canvas = part("canvas", "thumb");
  canvas.setAttribute("aria-hidden", "true");
  mini(canvas, record);
  return canvas;
}

/**
 * One card: the thumbnail, the name, a small line and the action label. A work's card shows its status
 * (with a progress bar while it is partly made) and opens it at the page its status leads to; the
 * sample card opens the sample.
 */
export function workCard(record, isSample) {
  const status = stateOf(record);
  const card = part("button", "card");
  card.type = "button";
  const words = part("span", "words");
  words.append(part("b", "name", nameOf(record.name)), part("small", "status", isSample ? `示例作品，${status.total} 颗` : status.text));
  if (!isSample && status.made > 0 && status.made < status.total) {
    const bar = part("progress");
    bar.max = status.total;
    bar.value = status.made;
    words.append(bar);
  }
  words.append(part("span", "cta", isSample ? "打开看看" : status.cta));
  card.append(thumbnail(record), words);
  card.addEventListener("click", () => {
    if (!isSample) openWork(record, status.to);
    else if (pristine()) go("adjust");
    else openSample();
  });
  return card;
}

// Numbers the renders, so that one waiting for the engine gives way to a newer one.
let renders = 0;

/** Fills the card area: up to three works, then the sample card while there are fewer. */
export async function renderHome() {
  if (!S.cells) return;
  const mine = ++renders;
  // The sample card's record is converted by the engine, which may still be starting.
  const started = await engineStarted();
  if (mine !== renders || !S.cells) return;
  const works = myWorks();
  const { works: shown, sample } = cardsFor(works);
  const cards = shown.map((record) => workCard(record, false));
  if (sample && started) cards.push(workCard(sampleWork(), true));
  $("works").replaceChildren(...cards);
  $("allWorks").hidden = works.length === 0;
}
