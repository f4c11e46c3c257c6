// Every call of the launcher's local API that the page makes.
import { callLocal } from "./api.js";

export const getState = (signal) => callLocal("/api/state", undefined, signal);
export const check = () => callLocal("/api/check", {});
export const update = () => callLocal("/api/update", {});
export const pause = () => callLocal("/api/pause", {});
export const limit = (bytesPerSecond) => callLocal("/api/limit", { bytesPerSecond });
export const repair = () => callLocal("/api/repair", {});
export const diagnostics = () => callLocal("/api/diagnostics", {});
export const play = (token) => callLocal("/api/play", { token });
export const openFolder = () => callLocal("/api/open-folder", {});
export const uninstall = () => callLocal("/api/uninstall", {});
export const login = () => callLocal("/api/login", {});
export const authPoll = () => callLocal("/api/auth-poll", {});
export const launcherCheck = () => callLocal("/api/launcher-check", {});
export const selfUpdate = () => callLocal("/api/self-update", {});
export const pick = (kind) => callLocal("/api/pick", { kind });
export const publish = (dir, token) => callLocal("/api/publish", { dir, token });
export const publishLauncher = (file, token) => callLocal("/api/publish-launcher", { file, token });

// The launcher ends itself when these pings stop; no body, the JSON type all the same.
export function alive() {
  return fetch("/__alive", { method: "POST", headers: { "content-type": "application/json" } }).then(
    () => undefined,
    () => undefined,
  );
}
