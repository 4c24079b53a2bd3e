// The offline cache of the browser edition. The build fills in the asset digests and the cache name.
const assets = self.__ASSETS__;
const version = self.__VERSION__;
const indexPage = "index.html";

const scope = new URL(self.registration.scope);
const addressOf = (key) => new URL(key.slice(1), scope).href;

async function digest(response) {
  const bytes = await response.clone().arrayBuffer();
  const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(hash, (b) => b.toString(16).padStart(2, "0")).join("");
}

// A response that came through a redirect may not answer a navigation (the browser refuses it), so the
// cache keeps only its final body as a plain response.
async function plain(response) {
  if (!response.redirected) return response;
  const { status, statusText, headers } = response;
  return new Response(await response.blob(), { status, statusText, headers });
}

// A copy of this address with this digest from any of the origin's caches: the previous build's, or an
// earlier attempt at this one.
async function heldCopy(address, expected) {
  for (const name of await caches.keys()) {
    const held = await caches.match(address, { cacheName: name });
    if (held && (await digest(held)) === expected) return held;
  }
  return null;
}

async function fill(cache, key, expected) {
  const address = addressOf(key);
  let copy = await heldCopy(address, expected);
  if (!copy) {
    copy = await fetch(address, { cache: "no-store" });
    if (!copy.ok || (await digest(copy)) !== expected) throw new Error("Invalid build: " + key);
  }
  await cache.put(address, await plain(copy));
}

async function install() {
  const cache = await caches.open(version);
  const filled = await Promise.allSettled(Object.entries(assets).map(([key, expected]) => fill(cache, key, expected)));
  const failed = filled.find((r) => r.status === "rejected");
  if (!failed) return;
  // This build never takes charge: drop what it stored and leave the previous cache as it is.
  await caches.delete(version);
  throw failed.reason;
}

self.addEventListener("install", (event) => event.waitUntil(install()));

self.addEventListener("message", (event) => {
  if (event.data === "activate") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys().then((names) =>
      Promise.all(names.filter((n) => n.startsWith("tovel-") && n !== version).map((n) => caches.delete(n))),
    ),
  );
});

/** The asset key of a request's address, or null when the worker leaves the request to the network. */
function keyOf(request) {
  if (request.method !== "GET") return null;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return null;
  const rest = url.pathname.slice(scope.pathname.length);
  const key = "/" + (rest === "" ? indexPage : rest);
  return Object.hasOwn(assets, key) ? key : null;
}

self.addEventListener("fetch", (event) => {
  const key = keyOf(event.request);
  if (!key) return;
  event.respondWith(
    caches.open(version).then(async (cache) => (await cache.match(addressOf(key))) || fetch(event.request)),
  );
});
