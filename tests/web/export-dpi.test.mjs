// Marking PNG files for 300 dpi: one pHYs chunk spliced in, the image data untouched, broken files refused.
import { test } from "node:test";
import assert from "node:assert/strict";
import { markDpi, physChunk, png300 } from "../../web/export/dpi.js";
import { crc32 } from "../../web/export/crc32.js";
import { encodePng } from "../../web/tools/png.mjs";

const small = () => new Uint8Array(encodePng(3, 2, new Uint8Array(3 * 2 * 4).fill(200)));

/** [type, start, end] of every chunk; the test's own walk, trusting the file. */
function chunks(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const out = [];
  for (let at = 8; at < bytes.length; ) {
    const end = at + 12 + view.getUint32(at);
    out.push([String.fromCharCode(...bytes.subarray(at + 4, at + 8)), at, end]);
    at = end;
  }
  return out;
}
const types = (bytes) => chunks(bytes).map(([t]) => t);
const idat = (bytes) => chunks(bytes).filter(([t]) => t === "IDAT").map(([, a, b]) => Buffer.from(bytes.subarray(a, b)));

function chunk(type, data) {
  const body = new Uint8Array([...Buffer.from(type, "ascii"), ...data]);
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  out.set(body, 4);
  view.setUint32(8 + data.length, crc32(body));
  return out;
}
/** bytes with a chunk inserted before the chunk at index. */
function insert(bytes, index, extra) {
  const at = chunks(bytes)[index][1];
  return new Uint8Array([...bytes.subarray(0, at), ...extra, ...bytes.subarray(at)]);
}

test("the physical-size chunk says 11811 pixels per metre on both axes", () => {
  assert.deepEqual([...physChunk()], [
    0x00, 0x00, 0x00, 0x09, 0x70, 0x48, 0x59, 0x73, 0x00, 0x00, 0x2e, 0x23, 0x00, 0x00, 0x2e, 0x23, 0x01, 0x78, 0xa5, 0x3f, 0x76,
  ]);
});

test("a PNG without pHYs gets it right before the first IDAT, image data unchanged", () => {
  const png = small();
  const marked = markDpi(png);
  assert.deepEqual(types(marked), ["IHDR", "pHYs", "IDAT", "IEND"]);
  assert.equal(marked.length, png.length + 21);
  assert.deepEqual(idat(marked), idat(png));
  const [, a, b] = chunks(marked)[1];
  assert.deepEqual([...marked.subarray(a, b)], [...physChunk()]);
});

test("an existing pHYs is replaced in place, so the file keeps exactly one", () => {
  const dpi72 = chunk("pHYs", [0, 0, 0x0b, 0x13, 0, 0, 0x0b, 0x13, 1]);
  const text = chunk("tEXt", [...Buffer.from("Software\0test")]);
  const png = insert(insert(small(), 1, dpi72), 1, text); // IHDR tEXt pHYs IDAT IEND
  const marked = markDpi(png);
  assert.deepEqual(types(marked), ["IHDR", "tEXt", "pHYs", "IDAT", "IEND"]);
  assert.equal(marked.length, png.length);
  const [, a, b] = chunks(marked)[2];
  assert.deepEqual([...marked.subarray(a, b)], [...physChunk()]);
  assert.deepEqual(idat(marked), idat(png));
});

test("files that cannot be walked safely fail with the encoder's error", () => {
  const png = small();
  const [, ihdrStart] = chunks(png)[0];
  const huge = png.slice();
  new DataView(huge.buffer).setUint32(ihdrStart, 0xffffffff);
  const idatStart = chunks(png)[1][1];
  const rows = [
    ["truncated inside IDAT", png.subarray(0, idatStart + 10)],
    ["truncated inside a chunk header", png.subarray(0, idatStart + 5)],
    ["a length of 0xFFFFFFFF", huge],
    ["no IDAT and no pHYs", new Uint8Array([...png.subarray(0, idatStart), ...chunk("IEND", [])])],
    ["not a PNG", new Uint8Array([0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0, 0, 0, 0, 0, 0])],
    ["shorter than the signature", png.subarray(0, 5)],
    ["empty", new Uint8Array(0)],
  ];
  for (const [what, bytes] of rows) assert.throws(() => markDpi(bytes), { message: "PNG 编码错误" }, what);
});

test("png300 marks the encoder's PNG and names the failure that stopped it", async () => {
  // A canvas whose encoder answers blob; it records the type it was asked for.
  const asked = [];
  const canvas = (blob) => ({ toBlob: (done, type) => (asked.push(type), done(blob)) });
  const file = await png300(canvas(new Blob([small()], { type: "image/png" })));
  assert.equal(file.type, "image/png");
  assert.deepEqual(types(new Uint8Array(await file.arrayBuffer())), ["IHDR", "pHYs", "IDAT", "IEND"]);
  const rows = [
    ["no data", null, "图片太大，请改为 PDF"],
    ["empty data", new Blob([]), "图片太大，请改为 PDF"],
    ["not a PNG", new Blob([new Uint8Array(16)]), "PNG 编码错误"],
  ];
  for (const [what, blob, message] of rows) await assert.rejects(png300(canvas(blob)), { message }, what);
  assert.deepEqual(asked, Array(4).fill("image/png"));
});
