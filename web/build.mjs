// Builds the served page folder build/frontend from the page sources, the colour data, the engine's
// script and the npm dependencies. Run from anywhere: node web/build.mjs
import { execFileSync } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const web = join(root, "web");
const out = join(root, "build/frontend");
const modules = join(root, "node_modules");

if (!existsSync(join(modules, "esbuild"))) {
  // The dependencies are installed by the build, never committed.
  execFileSync("npm", ["ci", "--no-audit", "--no-fund"], { cwd: root, stdio: "inherit" });
}

const esbuild = await import("esbuild");
const { iconPng } = await import("./tools/app-icon.mjs");
const { demoSvg } = await import("./tools/demo.mjs");
const { noticesText } = await import("./tools/notices.mjs");
const { ownIcons } = await import("./src/own-icons.js");
const { assetNames, writeWorker } = await import("./tools/worker-script.mjs");

rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const put = (name, data) => writeFileSync(join(out, name), data);

// The main module, studio and export are separate files; the two libraries are imported by name.
const separate = { [join(web, "studio/index.js")]: "./studio.js", [join(web, "export/index.js")]: "./export.js" };
const splitModules = {
  name: "separate-modules",
  setup(build) {
    build.onResolve({ filter: /^\./ }, (args) => {
      const target = resolve(args.resolveDir, args.path);
      const name = separate[target];
      if (!name || args.kind === "entry-point") return undefined;
      if (args.importer && dirname(args.importer) === dirname(target)) return undefined;
      return { path: name, external: true };
    });
  },
};
await esbuild.build({
  entryPoints: {
    app: join(web, "src/app.js"),
    studio: join(web, "studio/index.js"),
    export: join(web, "export/index.js"),
  },
  bundle: true,
  format: "esm",
  target: "es2022",
  outdir: out,
  charset: "utf8",
  legalComments: "none",
  plugins: [splitModules],
  logLevel: "warning",
});

copyFileSync(join(web, "index.html"), join(out, "index.html"));
copyFileSync(join(web, "style.css"), join(out, "style.css"));

// The engine script comes from the WebAssembly build; until that exists, a script that defines nothing.
const engine = join(root, "build/wasm/engine.js");
if (existsSync(engine)) copyFileSync(engine, join(out, "engine.js"));
else put("engine.js", "// The engine has not been built (wasm/build.sh writes build/wasm/engine.js).\n");

execFileSync("python3", [
  join(root, "scripts/gen_tables.py"), "js", join(root, "data/palettes/tables.json"), join(out, "palettes.js"),
]);

const { icons } = await import(join(modules, "lucide/dist/esm/lucide.mjs"));
put("icons.js", `// Lucide's icon data (ISC), with the page's own icons.\nvar icons = ${JSON.stringify({ ...icons, ...ownIcons })};\n`);

const minify = async (code) => (await esbuild.transform(code, { minify: true, legalComments: "inline" })).code;
const qr = join(modules, "qrcode-generator");
put("qr.min.js", await minify(readFileSync(join(qr, "qrcode.js"), "utf8") + "\n" + readFileSync(join(qr, "qrcode_UTF8.js"), "utf8")));
put("scan.min.js", await minify(readFileSync(join(modules, "jsqr/dist/jsQR.js"), "utf8")));
put("pdf.min.js", readFileSync(join(modules, "jspdf/dist/jspdf.umd.min.js"), "utf8").replace(/\n\/\/# sourceMappingURL=\S+\s*$/, "\n"));

copyFileSync(join(modules, "@fontsource-variable/geist/files/geist-latin-wght-normal.woff2"), join(out, "geist.woff2"));

put("manifest.webmanifest", JSON.stringify({
  name: "Tovel · divo",
  short_name: "Tovel",
  display: "standalone",
  start_url: "./",
  scope: "./",
  theme_color: "#fbfaf7",
  background_color: "#fbfaf7",
  icons: [
    { src: "./icon-192.png", type: "image/png", sizes: "192x192" },
    { src: "./icon-512.png", type: "image/png", sizes: "512x512" },
    { src: "./icon.png", type: "image/png", sizes: "1024x1024" },
  ],
}, null, 2) + "\n");

put("notices.txt", noticesText(root) + "\n");
put("demo.svg", demoSvg());
put("icon-192.png", iconPng(192));
put("icon-512.png", iconPng(512));
put("icon.png", iconPng(1024));

// The offline worker lists every other file with its SHA-256; the cache name follows from them.
const { version } = writeWorker(out);

console.log(`page folder: ${out} (${assetNames.length + 1} files, cache ${version})`);
