// The page's side of the offline worker: registering or removing it at start, asking the user before a
// waiting build takes over, and the update button's web road.
import { toast } from "../src/dom.js";
import { env } from "../src/env.js";
import { workerRule } from "./rule.js";

const question = "新版编辑器已准备好。请确认草稿已保存，立即更新？";

// Waiting workers the user has been asked about by the install watch, so that it does not ask again
// right after a check that found the same worker waiting.
const asked = new WeakSet();

/** Asks the user whether the waiting build may take over; on OK tells it to. */
export function applyUpdate(registration) {
  const waiting = registration.waiting;
  if (!waiting) return;
  asked.add(waiting);
  if (confirm(question)) waiting.postMessage("activate");
}

/** The update button's road without a native bridge. */
export async function checkWeb() {
  const workers = navigator.serviceWorker;
  try {
    const registration = workers && (await workers.getRegistration());
    if (!registration) {
      toast("请联网刷新页面获取更新");
      return;
    }
    await registration.update();
    if (registration.waiting) applyUpdate(registration);
    else if (!registration.installing) toast("编辑器已是最新版本");
    // A build still installing asks by itself once it has installed.
  } catch {
    toast("更新检查失败，请稍后重试");
  }
}

/** Run once at start: registers the worker, removes an old one, or does nothing, as the environment asks. */
export function offlineRules() {
  const workers = navigator.serviceWorker;
  const rule = workerRule(env, location.pathname, !!workers);
  if (rule === "remove") removeRootWorker(workers);
  else if (rule === "register") register(workers);
}

// The Android client's earlier web view registered a worker for the whole site; its storage stays.
async function removeRootWorker(workers) {
  const root = new URL("/", location.href).href;
  try {
    const registration = await workers.getRegistration(root);
    if (registration && registration.scope === root) await registration.unregister();
  } catch {
    // Nothing to remove, or the platform refuses: the page works on either way.
  }
}

function register(workers) {
  let reloaded = false;
  workers.addEventListener("controllerchange", () => {
    // A first install takes no control; a change while one is in charge is an update taking over.
    if (reloaded || !workers.controller) return;
    reloaded = true;
    location.reload();
  });
  workers.register("sw.js", { updateViaCache: "none" }).then(
    (registration) => {
      // A browser that blocks workers answers no registration at all.
      if (!registration) return;
      if (registration.waiting) applyUpdate(registration);
      const watched = new WeakSet();
      const watch = (worker) => {
        if (!worker || watched.has(worker)) return;
        watched.add(worker);
        worker.addEventListener("statechange", () => {
          if (worker.state !== "installed" || !workers.controller) return;
          setTimeout(() => {
            if (!asked.has(worker)) applyUpdate(registration);
          }, 200);
        });
      };
      watch(registration.installing);
      registration.addEventListener("updatefound", () => watch(registration.installing));
    },
    () => {
      // Without the worker the page works on from the network.
    },
  );
}
