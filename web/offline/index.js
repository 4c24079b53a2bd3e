// The offline cache's entry: the frame runs its rules once at start.
import { provide } from "../src/hooks.js";
import { offlineRules } from "./worker.js";

provide({ offlineRules });
