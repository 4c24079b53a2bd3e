// Reading the text of an existing QR code from a picture, with the QR reader (the page file scan.min),
// which is loaded on first use.

const longest = 1800;
let loading = null;

// The reader's function; a failed load leaves nothing behind, so the next attempt loads afresh.
function reader() {
  if (typeof globalThis.jsQR === "function") return Promise.resolve(globalThis.jsQR);
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = new URL("scan.min.js", document.baseURI).href;
      const fail = () => {
        script.remove();
        reject(new Error("the QR reader could not be loaded"));
      };
      script.onload = () => (typeof globalThis.jsQR === "function" ? resolve(globalThis.jsQR) : fail());
      script.onerror = fail;
      document.head.append(script);
    }).finally(() => {
      loading = null;
    });
  }
  return loading;
}

/**
 * The text of the QR code in a picture file, read at most 1800 px on the long side (never enlarged);
 * null when the reader cannot load, the picture cannot be decoded or no code with text is found.
 */
export async function readCode(file) {
  try {
    const jsQR = await reader();
    const picture = await createImageBitmap(file);
    const k = Math.min(1, longest / Math.max(picture.width, picture.height));
    const width = Math.max(1, Math.round(picture.width * k));
    const height = Math.max(1, Math.round(picture.height * k));
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    const g = canvas.getContext("2d", { willReadFrequently: true });
    g.imageSmoothingQuality = "high";
    g.drawImage(picture, 0, 0, width, height);
    if (picture.close) picture.close();
    const code = jsQR(g.getImageData(0, 0, width, height).data, width, height);
    return code && code.data ? code.data : null;
  } catch {
    return null;
  }
}
