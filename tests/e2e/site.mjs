// A local HTTP server for the offline worker's tests: serves a page folder under one or more path
// prefixes, with ordinary caching headers, and records every request. Tests can take the network away
// (every connection is dropped), hold the answers for one path, and make the index page's own address
// answer with a redirect to its folder, as some servers do.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, sep } from "node:path";
import { types } from "./serve.mjs";

/** Starts serving folder under each prefix of mounts; resolves to the server's controls. */
export function site(folder, { mounts = ["/app/"], redirectIndex = false } = {}) {
  const held = new Map();
  const controls = {
    url: "",
    /** Every request as "METHOD host path" (the path with its query). */
    log: [],
    /** True: every connection is dropped, as without a network. */
    down: false,
    /** Holds the answers for a path until the returned function is called. */
    hold(path) {
      let release;
      held.set(path, new Promise((r) => (release = r)));
      return () => {
        held.delete(path);
        release();
      };
    },
    close: () => new Promise((r) => server.close(r)),
  };

  const server = createServer(async (req, res) => {
    const url = new URL(req.url, "http://x");
    if (controls.down) {
      req.socket.destroy();
      return;
    }
    controls.log.push(`${req.method} ${req.headers.host} ${url.pathname}${url.search}`);
    await held.get(url.pathname);
    const mount = mounts.filter((m) => url.pathname.startsWith(m)).sort((a, b) => b.length - a.length)[0];
    if (!mount) return res.writeHead(404).end("not found");
    const rest = decodeURIComponent(url.pathname.slice(mount.length));
    if (redirectIndex && rest === "index.html") return res.writeHead(302, { Location: mount }).end();
    const file = normalize(join(folder, rest === "" ? "index.html" : rest));
    if (!file.startsWith(folder + sep)) return res.writeHead(403).end();
    try {
      const body = await readFile(file);
      res.writeHead(200, {
        "Content-Type": types[extname(file)] || "application/octet-stream",
        "Cache-Control": "max-age=3600",
        "Access-Control-Allow-Origin": "*",
      });
      res.end(body);
    } catch {
      res.writeHead(404).end("not found");
    }
  });
  return new Promise((done) => {
    server.listen(0, "127.0.0.1", () => {
      controls.port = server.address().port;
      controls.url = `http://127.0.0.1:${controls.port}`;
      done(controls);
    });
  });
}
