// The export page: purpose, sheet name and options, templates, logo, the live preview, the volume
// choice and saving.
import { $, all, close, dialog, press, toast } from "../src/dom.js";
import { hooks, onWire, provide } from "../src/hooks.js";
import { S } from "../src/state.js";
import { on } from "../work/changes.js";
import { listPages, output, sheet } from "../export/index.js";
import { firstBeadPage, formJob, pageCountLine, pageJob, pageSplit, pdfHint, pictureSizeLine, saveLabel, volumeEntries } from "./plan.js";
import { layoutAccents, offered, presetsKey, putTemplate, styles, switches, usable } from "./templates.js";
import { saveBlob } from "./save.js";
import { readKind, write } from "../work/storage.js";

// Page state for the run.
let use = "pdf";
let layout = "studio";
let logo = null;
let logoJob = 0;
let exportFor = "";
let rerender = 0;
let busy = false;
// The page split the volume choice was last built for.
let builtFor = null;

/** Sets the purpose ("pdf", "png" or "effect") before the page is shown, e.g. from the assembly guide. */
export function chooseUse(purpose) {
  use = purpose;
}

const hasBead = (cells) => cells.some((id) => id >= 0);

function formValues() {
  const text = (id) => $(id).value;
  const on = (id) => $(id).checked;
  return {
    use, layout, logo,
    volume: text("volume"), accent: text("accent"), stamp: text("stamp"), sheetName: text("sheetName"),
    author: text("author"), note: text("note"), pack: text("pack"), lineColor: text("lineColor"),
    interval: text("interval"), reflect: on("reflect"), codes: on("codes"), stats: on("stats"), actual: on("actual"),
  };
}

/** The SheetJob of the current form and the open work. */
export function sheetJob() {
  return formJob(formValues(), S);
}

function listTemplates() {
  const select = $("template");
  const chosen = select.value;
  for (const option of Array.from(select.options)) if (option.value.startsWith("saved")) option.remove();
  for (const [entry, index] of offered(readKind(presetsKey, []))) select.add(new Option(entry.title, "saved" + index));
  // A choice that no longer exists leaves nothing chosen.
  select.value = chosen;
}

/**
 * Prepares the form when the page is shown: entered is false when the page is shown again without
 * having been left (the layout crossed the narrow breakpoint), which keeps a typed name and pack size.
 */
export function enterExport(entered = true) {
  const other = S.wid !== exportFor;
  if (other) {
    exportFor = S.wid;
    $("reflect").checked = false;
    $("note").value = "";
  }
  if (entered || other) {
    $("sheetName").value = S.name;
    $("pack").value = String(hooks.inventory().pack);
  }
  listTemplates();
  preview();
}

function buildVolumes(split) {
  const { pages, cap } = split;
  if (builtFor && builtFor.pages === pages && builtFor.cap === cap && builtFor.split === split.split) return;
  builtFor = { pages, cap, split: split.split };
  $("volume").replaceChildren(...volumeEntries(split).map((e) => new Option(e.text, String(e.value))));
}

/** Brings the form's dependent controls and the preview up to date while the page shows a grid with beads. */
export function preview() {
  if (S.page !== "export" || !S.cells || !hasBead(S.cells)) return;
  try {
    draw();
  } catch (e) {
    toast((e && e.message) || "导出失败，请检查网络");
  }
}

function draw() {
  const job = sheetJob();
  const pdf = use === "pdf";
  for (const button of all("#purpose [data-use]")) press(button, button.dataset.use === use);
  $("gridOptions").hidden = use === "effect";
  $("actualRow").hidden = !pdf;
  $("pack").disabled = !job.stats;

  const split = pageSplit(job.w, job.h, job.plate, job.pitch);
  buildVolumes(split);
  $("volumeRow").hidden = !(split.split && pdf);
  $("pdfHint").textContent = pdfHint(split.pages, job.w, job.h, job.plate, job.pitch);
  const start = split.split ? Number($("volume").value) || 0 : 0;
  const sheets = split.split ? Math.min(split.cap, split.pages - start) : split.pages;
  const lists = listPages(job);
  $("pages").hidden = !pdf;
  $("pages").textContent = pageCountLine(split.split, sheets, lists, job.pitch);

  const canvas = $("proofCanvas");
  if (pdf) {
    const i = firstBeadPage(job, split.tiles, start);
    sheet(canvas, pageJob(job, split.tiles[i], `第 ${i + 1} 页`), true);
    $("proofSize").textContent = `第 ${i + 1} 页的样子，共 ${split.pages + lists} 页`;
  } else {
    $("proofSize").textContent = pictureSizeLine(job, sheet(canvas, job, true));
  }
  // A running save keeps its busy label until it ends.
  if (!busy) $("saveFile").textContent = saveLabel(use);
}

/** One preview on the next animation frame, however many inputs come before it. */
function schedule() {
  cancelAnimationFrame(rerender);
  rerender = requestAnimationFrame(() => {
    rerender = 0;
    preview();
  });
}

function decodePicture(source) {
  const picture = new Image();
  picture.src = source;
  return picture.decode().then(() => picture);
}

/**
 * Loads the logo from a picture address, fitted into 320 × 180 and never enlarged, or clears it when
 * there is no source. A load overtaken by a later one ends without effect; an undecodable picture
 * fails the load and leaves no logo.
 */
export async function setLogo(source) {
  const job = ++logoJob;
  logo = null;
  if (source) {
    let picture;
    try {
      picture = await decodePicture(source);
    } catch (e) {
      if (job !== logoJob) return;
      preview();
      throw e;
    }
    if (job !== logoJob) return;
    const k = Math.min(1, 320 / picture.width, 180 / picture.height);
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.floor(picture.width * k));
    canvas.height = Math.max(1, Math.floor(picture.height * k));
    const g = canvas.getContext("2d");
    g.imageSmoothingEnabled = true;
    g.imageSmoothingQuality = "high";
    g.drawImage(picture, 0, 0, canvas.width, canvas.height);
    logo = canvas;
  }
  preview();
}

function writeControl(id, value) {
  const control = $(id);
  if (switches.has(id)) control.checked = !!value;
  else if (control instanceof HTMLSelectElement) {
    // A value the choice does not offer would leave it empty.
    if (Array.from(control.options).some((o) => o.value === String(value))) control.value = String(value);
  } else control.value = String(value ?? "");
}

function chooseTemplate() {
  const value = $("template").value;
  if (Object.hasOwn(layoutAccents, value)) {
    layout = value;
    $("accent").value = layoutAccents[value];
    if (value === "ink") $("codes").checked = true;
    preview();
    return;
  }
  const stored = readKind(presetsKey, []);
  const entry = Array.isArray(stored) ? stored[Number(value.slice("saved".length))] : null;
  if (!usable(entry)) return;
  layout = entry.layout;
  for (const id of styles) if (Object.hasOwn(entry.values, id)) writeControl(id, entry.values[id]);
  preview();
  setLogo(typeof entry.logo === "string" ? entry.logo : null).catch(() => toast("模板里的标志打不开"));
}

function rememberDialog() {
  dialog(
    "存成模板",
    '<p>署名、水印、标志和辅助线会一起存下，下次直接选。</p>' +
      '<input id="templateName" type="text" maxlength="20" placeholder="模板名字" aria-label="模板名字" data-enter="saveTemplate" autocomplete="off">' +
      '<button id="saveTemplate" class="primary">保存</button>',
  );
  $("saveTemplate").addEventListener("click", saveTemplate);
  $("templateName").focus();
}

function saveTemplate() {
  const field = $("templateName");
  const title = field.value.trim();
  if (!title) {
    field.focus();
    return;
  }
  const values = {};
  for (const id of styles) values[id] = switches.has(id) ? $(id).checked : $(id).value;
  const entry = { title, layout, values };
  if (logo) entry.logo = logo.toDataURL("image/png");
  const { list, index } = putTemplate(readKind(presetsKey, []), entry);
  // A failed write has said so itself; the dialog stays open.
  if (!write(presetsKey, list)) return;
  enterExport();
  $("template").value = "saved" + index;
  close();
  toast("模板存好了");
}

/** Makes the file of the form and saves it. */
export async function saveFile() {
  if (busy) return;
  const type = use === "pdf" ? "pdf" : "png";
  // A grid without beads would make empty sheets, up to thousands of empty pages.
  if (!S.cells || !hasBead(S.cells)) {
    toast("先画几格再导出");
    return;
  }
  const pack = $("pack");
  if (use !== "effect" && $("stats").checked && !pack.checkValidity()) {
    $("extra").open = true;
    pack.reportValidity();
    return;
  }
  preview();
  const job = { ...sheetJob(), cells: Int16Array.from(S.cells), type };
  const volume = $("volume");
  if (type === "pdf" && !$("volumeRow").hidden && volume.selectedIndex >= 0) {
    const next = volume.options[volume.selectedIndex + 1];
    job.end = next ? Number(next.value) : Infinity;
    job.name += ` · 卷 ${volume.selectedIndex + 1}`;
  }
  const button = $("saveFile");
  busy = true;
  button.disabled = true;
  button.textContent = "正在生成…";
  try {
    const file = await output(job);
    const saved = await saveBlob(file, type, job.name + (job.effect ? "-效果" : "-图纸"));
    toast(saved === true ? "保存好了" : "没有保存，请重试");
  } catch (e) {
    toast((e && e.message) || "导出失败，请检查网络");
  } finally {
    busy = false;
    button.disabled = false;
    button.textContent = saveLabel(use);
    preview();
  }
}

provide({ enterExport });
// Every change of the open work ends in a refresh; while this page is on screen it previews again.
on("page", ({ page }) => page === "export" && preview());

onWire(() => {
  for (const button of all("#purpose [data-use]")) {
    button.addEventListener("click", () => {
      use = button.dataset.use;
      preview();
    });
  }
  const options = document.querySelector("#exporting .options");
  options.addEventListener("input", schedule);
  options.addEventListener("change", schedule);
  $("template").addEventListener("change", chooseTemplate);
  // The platform's own file control would show its own words: a captioned button opens it.
  $("logoPick").addEventListener("click", () => $("logo").click());
  $("logo").addEventListener("change", async () => {
    const file = $("logo").files[0];
    if (!file) return;
    // Cleared, so that choosing the same file again (after a template replaced it) loads it again.
    $("logo").value = "";
    const address = URL.createObjectURL(file);
    try {
      await setLogo(address);
    } catch {
      toast("标志图片打不开");
    } finally {
      URL.revokeObjectURL(address);
    }
  });
  $("forgetLogo").addEventListener("click", () => {
    $("logo").value = "";
    setLogo(null);
  });
  $("remember").addEventListener("click", rememberDialog);
  $("saveFile").addEventListener("click", saveFile);
});
