// The works view "全部作品": every stored work with its status, to open, rename or delete.
import { $, S, dialog, close } from "../work/frame.js";
import { refresh } from "../work/changes.js";
import { discardImage, openWork, persistOwed, readKind, sampleAfresh, write } from "../work/works.js";
import { library } from "../work/storage.js";
import { nameOf } from "../work/sanitise.js";
import { myWorks, part, renderHome, thumbnail } from "./cards.js";
import { nameLimit, typedName, whenText } from "./rules.js";
import { stateOf } from "./status.js";

/** Opens the works view in the shared dialog. */
export function worksView() {
  showWorks(0);
}

// The works view scrolled to `scrolled` pixels: after a rename or a delete the list comes back where the
// user was in it.
function showWorks(scrolled) {
  const works = myWorks();
  dialog("全部作品", '<p class="small">都存在这台设备上，点一下就接着做。</p><div id="workList" class="workList"></div>');
  const list = $("workList");
  if (!works.length) list.append(part("p", "small", "还没有作品，从一张图片开始吧。"));
  for (const record of works) list.append(workRow(record));
  $("modal").scrollTop = scrolled;
}

const scrolledNow = () => $("modal").scrollTop;

function workRow(record) {
  const status = stateOf(record);
  const isOpen = record.id === S.wid;
  const open = part("button", "open");
  open.type = "button";
  const words = part("span", "words");
  words.append(part("b", "name", nameOf(record.name)), part("small", "status", `${status.text} · ${isOpen ? "正在做" : whenText(record.time)}`));
  open.append(thumbnail(record), words);
  open.addEventListener("click", () => {
    close();
    openWork(record, status.to);
  });
  const rename = part("button", "soft", "改名");
  rename.addEventListener("click", () => renameForm(record, isOpen));
  const remove = part("button", "soft danger", "删除");
  remove.addEventListener("click", () => removeWork(record, isOpen));
  const row = part("div", "workRow");
  row.append(open, rename, remove);
  return row;
}

// The stored library as it is now, whatever its entries hold.
const storedList = () => readKind(library, []);
const isEntry = (e, id) => e !== null && typeof e === "object" && e.id === id;

function renameForm(record, isOpen) {
  const scrolled = scrolledNow();
  const before = isOpen ? S.name : nameOf(record.name);
  dialog(
    "改名",
    `<label class="stack"><span>作品名字</span><input id="rename" type="text" maxlength="${nameLimit}" autocomplete="off" data-enter="renameOK"></label>` +
      '<button id="renameOK" class="primary">保存</button>',
  );
  const field = $("rename");
  field.value = before;
  field.select();
  $("renameOK").addEventListener("click", () => {
    const name = typedName(field.value, before);
    if (isOpen) {
      S.name = name;
      refresh(false);
    } else {
      // A failed write has been reported; the list shows the name unchanged.
      write(library, storedList().map((e) => (isEntry(e, record.id) ? { ...e, name } : e)));
    }
    renderHome();
    showWorks(scrolled);
  });
}

function removeWork(record, isOpen) {
  if (!confirm(`删除「${nameOf(record.name)}」？删掉后找不回来。`)) return;
  if (!write(library, storedList().filter((e) => !isEntry(e, record.id)))) return;
  const scrolled = scrolledNow();
  if (isOpen) {
    // The sample afresh, filing nothing; the old picture goes with the next save unless another work has it.
    S.dirty = false;
    S.zoneDone = {};
    S.finished = new Set();
    sampleAfresh();
  } else {
    discardImage(record.imageId);
    // The freed space may now take a change of the open work that did not fit before.
    persistOwed();
  }
  renderHome();
  showWorks(scrolled);
}
