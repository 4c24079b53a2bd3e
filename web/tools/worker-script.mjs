// The offline worker as served: web/sw.js with the page folder's files and their SHA-256 digests filled in,
// and the name of the cache this build uses. The list below is the one list of cached files.
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

/** Every file the page loads from its folder, except the worker itself. */
export const assetNames = [
  "index.html", "style.css", "app.js", "engine.js", "studio.js", "export.js", "palettes.js", "icons.js",
  "qr.min.js", "pdf.min.js", "scan.min.js", "manifest.webmanifest", "notices.txt", "demo.svg",
  "geist.woff2", "icon-192.png", "icon-512.png", "icon.png",
];

const workerSource = join(dirname(fileURLToPath(import.meta.url)), "../sw.js");
const sha = (data) => createHash("sha256").update(data).digest("hex");

/**
 * Writes folder/sw.js for the files now in folder; answers the cache name and the digests.
 * The cache name covers the worker's own code too, so a changed worker never fills the cache in use.
 */
export function writeWorker(folder) {
  const source = readFileSync(workerSource, "utf8");
  const assets = Object.fromEntries(assetNames.map((n) => ["/" + n, sha(readFileSync(join(folder, n)))]));
  const version = "tovel-" + sha(JSON.stringify(assets) + "\n" + source).slice(0, 16);
  const script = source
    .replace("self.__ASSETS__", () => JSON.stringify(assets, null, 2))
    .replace("self.__VERSION__", () => JSON.stringify(version));
  writeFileSync(join(folder, "sw.js"), script);
  return { version, assets };
}
