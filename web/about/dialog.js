// The about dialog: which editor runs here, the downloads, the update button and the notices.
import { $, dialog, glyph, toast } from "../src/dom.js";
import { env } from "../src/env.js";
import { esc } from "../src/markup.js";
import { aboutTexts, clientLead, downloads, noticesFile } from "./texts.js";
import { pressUpdate, showRunningCheck } from "./update.js";

const newWindow = 'target="_blank" rel="noopener"';

export function openAbout() {
  const { lead, note, asksVersion } = aboutTexts(env, location.pathname);
  const links = downloads
    .map(({ title, href }) => `<a href="${esc(href)}" ${newWindow}>${esc(title)}${glyph("Download")}</a>`)
    .join("");
  dialog(
    "Tovel客户端",
    `<p id="aboutLead">${esc(lead)}</p>${links}` +
      (note ? `<p>${esc(note)}</p>` : "") +
      '<button id="update" type="button">检查更新</button>' +
      `<a href="${noticesFile}" ${newWindow}>开源许可与色卡来源</a>`,
  );
  const button = $("update");
  showRunningCheck(button);
  button.addEventListener("click", pressUpdate);
  if (asksVersion) askClientVersion($("aboutLead"));
}

// The Android client tells its own version; without an answer the paragraph stays as it is.
async function askClientVersion(paragraph) {
  try {
    const answer = await globalThis.nativeBridge.call("Studio.Version");
    if (typeof answer === "string" || typeof answer === "number") paragraph.textContent = clientLead(String(answer));
  } catch {
    // Left as it was, without a message.
  }
}

// The desktop window opens no second window for the page's own files, so there the notices show in
// the dialog instead.
async function noticesInDialog(event) {
  const link = event.target instanceof Element && event.target.closest(`a[href="${noticesFile}"]`);
  if (!link || !env.desktop) return;
  event.preventDefault();
  try {
    const answer = await fetch(noticesFile);
    if (!answer.ok) throw new Error(String(answer.status));
    const text = await answer.text();
    dialog("开源许可与色卡来源", '<pre class="notices"></pre>');
    $("body").querySelector(".notices").textContent = text;
  } catch {
    toast("开源许可暂时打不开，请稍后重试");
  }
}

export function wireAbout() {
  $("apps").addEventListener("click", openAbout);
  document.addEventListener("click", noticesInDialog);
}
