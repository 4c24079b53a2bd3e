// The about dialog's update button: the native road where the host offers it, the offline cache's
// otherwise. One check at a time for the whole page, whether or not its dialog is still open.
import { $, toast } from "../src/dom.js";
import { env } from "../src/env.js";
import { checkWeb } from "../offline/worker.js";

// The running check's label, or null while none runs.
let busy = null;

function showBusy(text) {
  busy = text;
  const button = $("update");
  if (button) {
    button.disabled = true;
    button.textContent = text;
  }
}

async function nativeUpdate() {
  showBusy("检查并校验更新…");
  try {
    // The host may show its own dialogs and even install before it answers.
    toast(String(await globalThis.nativeBridge.call("Studio.Update")));
  } catch {
    toast("更新检查或校验失败；请稍后重试或下载完整包覆盖安装");
  }
}

/** Runs one update check, unless one is running already. */
export async function pressUpdate() {
  const button = $("update");
  if (busy || !button) return;
  const remembered = button.textContent;
  showBusy("检查中…");
  try {
    if (env.native) await nativeUpdate();
    else await checkWeb();
  } finally {
    busy = null;
    // The dialog may have been closed, or opened again with a new button, meanwhile.
    const now = $("update");
    if (now) {
      now.disabled = false;
      now.textContent = remembered;
    }
  }
}

/** A newly drawn update button shows the check still running, if there is one. */
export function showRunningCheck(button) {
  if (!busy) return;
  button.disabled = true;
  button.textContent = busy;
}
