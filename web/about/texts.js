// What the about dialog says in each environment. No page access: the dialog fills these in.
import { builtIntoAndroid } from "../offline/rule.js";

/** The page's own version, independent of the desktop host's. */
export const editorVersion = "1.3.5";

/** Where the maker's web edition lives; the downloads sit below it. */
export const webEdition = "https://tovel.app";

/** The name of the Android client that carries the native bridge, as the older client's users know it. */
export const androidEditionName = "Tovel Android";

/** The download links, in their order: title and address. */
export const downloads = [
  ["Windows · x64", "windows.exe"],
  ["macOS · Apple 芯片 / Intel", "mac.zip"],
  ["Android · 10 及以上", "android.apk"],
].map(([title, file]) => ({ title, href: `${webEdition}/downloads/${file}` }));

export const noticesFile = "notices.txt";

const browserLead =
  "编辑器 v" + editorVersion + " · 网页和手机浏览器可直接使用。桌面版为首发测试包，未做 Windows 商业签名或 Apple 公证。";

/**
 * The dialog's texts for an environment and the page's path: the first paragraph, the note before the
 * update button (or null), and whether the Android client's version is asked for.
 */
export function aboutTexts(env, path) {
  const builtIn = builtIntoAndroid(env, path);
  let note = null;
  if (env.bridgeAndroid) note = "一次检查即可更新客户端和内置编辑器。请按安卓系统提示确认安装。";
  else if (env.android && !env.native)
    note = `当前是旧版客户端，请点击上方 Android 下载并覆盖安装 ${androidEditionName} 版。请勿卸载，以免丢失本地数据。`;
  return { lead: builtIn ? "内置编辑器 v" + editorVersion : browserLead, note, asksVersion: builtIn };
}

/** The first paragraph once the Android client has told its version. */
export function clientLead(clientVersion) {
  return "安卓客户端 v" + clientVersion + " · 内置编辑器 v" + editorVersion;
}
