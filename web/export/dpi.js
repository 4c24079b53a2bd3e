// Marks a PNG for 300 dpi by splicing one physical-size chunk into the encoder's output; the pixels
// are never touched.
import { crc32 } from "./crc32.js";

const signature = [137, 80, 78, 71, 13, 10, 26, 10];
const broken = "PNG 编码错误";

/** 300 dpi in pixels per metre. */
export const dotsPerMetre = 11811;

/** The complete pHYs chunk: length 9, type, pixels per metre on both axes, unit byte 1 (metre), CRC. */
export function physChunk(perMetre = dotsPerMetre) {
  const chunk = new Uint8Array(21);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, 9);
  chunk.set([0x70, 0x48, 0x59, 0x73], 4); // "pHYs"
  view.setUint32(8, perMetre);
  view.setUint32(12, perMetre);
  chunk[16] = 1;
  view.setUint32(17, crc32(chunk.subarray(4, 17)));
  return chunk;
}

const join = (...parts) => {
  const out = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.length;
  }
  return out;
};

/**
 * The PNG with exactly one pHYs chunk of 300 dpi: an existing one replaced in place, otherwise one
 * inserted right before the first IDAT. Every chunk is bounds-checked while walking: a file that is not
 * a PNG, a chunk running past the end, or no pHYs or IDAT at all fails with "PNG 编码错误".
 */
export function markDpi(bytes) {
  if (bytes.length < 8 || signature.some((b, i) => bytes[i] !== b)) throw new Error(broken);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let at = 8;
  while (at + 8 <= bytes.length) {
    const length = view.getUint32(at); // unsigned, so a huge length cannot step backwards
    const end = at + 12 + length;
    if (end > bytes.length) break;
    const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
    if (type === "pHYs") return join(bytes.subarray(0, at), physChunk(), bytes.subarray(end));
    if (type === "IDAT") return join(bytes.subarray(0, at), physChunk(), bytes.subarray(at));
    at = end;
  }
  throw new Error(broken);
}

/** Encodes a canvas as PNG marked for 300 dpi; answers the file (type "image/png"). */
export async function png300(canvas) {
  const blob = await new Promise((done) => canvas.toBlob(done, "image/png"));
  if (!blob || blob.size === 0) throw new Error("图片太大，请改为 PDF");
  const marked = markDpi(new Uint8Array(await blob.arrayBuffer()));
  return new Blob([marked], { type: "image/png" });
}
