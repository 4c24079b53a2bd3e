// The offline cache of the browser edition. The build fills in the asset digests and the cache name.
const assets = self.__ASSETS__;
const version = self.__VERSION__;

const scope = new URL(self.registration.scope);

async function digest(response) {
  const bytes = await response.clone().arrayBuffer();
  const hash = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
  return Array.from(hash, (b) => b.toString(16).padStart(2, "0")).join("");
}

async function fill(cache, key, expected) {
  const address = new URL(key.slice(1), scope).href;
  const held = await caches.match(address);
  if (held && (await digest(held)) === expected) return cache.put(address, held);
  const fresh = await fetch(address, { cache: "no-store" });
  if (!fresh.ok || (await digest(fresh)) !== expected) throw new Error("Invalid build: " + key);
  return cache.put(address, fresh);
}

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(version).then((cache) =>
      Promise.all(Object.entries(assets).map(([key, expected]) => fill(cache, key, expected))),
    ),
  );
});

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

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET") return;
  const url = new URL(request.url);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const rest = url.pathname.slice(scope.pathname.length);
  const key = "/" + (rest === "" ? "index.html" : rest);
  if (!Object.hasOwn(assets, key)) return;
  const address = new URL(key.slice(1), scope).href;
  event.respondWith(
    caches.open(version).then(async (cache) => (await cache.match(address)) || fetch(request)),
  );
});
