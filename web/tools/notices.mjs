// The open-source notices served with the page: the licences of the dependencies and of the colour data,
// in a fixed order.
import { readFileSync } from "node:fs";
import { join } from "node:path";

const read = (...p) => readFileSync(join(...p), "utf8").trim();

function qrcodeNotice(root) {
  // qrcode-generator carries its MIT notice in the head comment of its script.
  const head = read(root, "node_modules/qrcode-generator/qrcode.js").split("\n");
  const end = head.findIndex((line, i) => i > 0 && /^\/\/-{10,}/.test(line));
  const notice = head.slice(1, end).map((l) => l.replace(/^\/\/ ?/, "")).join("\n").trim();
  return `${notice}\n\n${mit("Copyright (c) 2009 Kazuhiko Arase")}`;
}

function mit(copyright) {
  return `The MIT License (MIT)

${copyright}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in
all copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN
THE SOFTWARE.`;
}

export function noticesText(root) {
  const data = join(root, "data/palettes");
  const sections = [
    ["Bead colour data set (HansBug/pindou-color-data), MIT", read(data, "licenses/pindou-color-data.txt")],
    ["jsPDF 4.2.1, MIT", read(root, "node_modules/jspdf/LICENSE")],
    ["Lucide icons, ISC (with the icons derived from Feather, MIT)", read(root, "node_modules/lucide/LICENSE")],
    [
      "Sources of the colour data",
      [
        read(data, "SOURCES.md"),
        "Other colour sources' licences:",
        read(data, "licenses/dmc.txt"),
        read(data, "licenses/brickmos.txt"),
        read(data, "licenses/lego_image_converter.txt"),
        "Thread and brick values are approximate screen references. Check against physical samples.",
      ].join("\n\n"),
    ],
    ["qrcode-generator 1.4.4, MIT", qrcodeNotice(root)],
    ["jsQR 1.4.0, Apache License 2.0", read(root, "node_modules/jsqr/LICENSE")],
    ["Geist font, SIL Open Font License 1.1", read(root, "node_modules/@fontsource-variable/geist/LICENSE")],
    ["Alternate MARD 221 colour values (maxcleme/beadcolors), MIT", read(data, "licenses/beadcolors.txt")],
  ];
  const rule = "=".repeat(72);
  return (
    "Tovel — open-source notices and colour data sources\n\n" +
    sections.map(([title, text]) => `${rule}\n${title}\n${rule}\n\n${text}\n`).join("\n")
  );
}
