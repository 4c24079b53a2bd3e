// The one road by which every file is saved: the native save call of the desktop host or the Android
// shell, the older Android client's own call, or a browser download.
import { env } from "../src/env.js";
import { S } from "../src/state.js";

/** How long a download's temporary address stays valid. */
export const releaseAfter = 60000;

/** The bytes as standard base64: the text after the comma of their data address. */
function base64Of(blob) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result).slice(String(reader.result).indexOf(",") + 1));
    reader.onerror = () => reject(reader.error || new Error("导出失败，请检查网络"));
    reader.readAsDataURL(blob);
  });
}

/**
 * Saves one file; ext is "pdf", "png" or "json". Answers true when it was saved and false when it was
 * not (a cancelled dialog); a native failure rejects with the host's text. The title reaches only a
 * browser download's file name; the native roads get the extension and the data.
 */
export async function saveBlob(bytes, ext, title = S.name) {
  const blob = bytes instanceof Blob ? bytes : new Blob([bytes]);
  if (env.desktop || env.android) {
    const data = await base64Of(blob);
    // Only a real true counts as saved: an answer such as the text "false" must not.
    if (env.native) return (await globalThis.nativeBridge.call("Studio.Save", ext, data)) === true;
    return (await globalThis.TovelAndroid.save(ext, data)) === true;
  }
  const address = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = address;
  link.download = `Tovel-${title}.${ext}`;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(address), releaseAfter);
  // The browser says nothing about the download once it has started.
  return true;
}
