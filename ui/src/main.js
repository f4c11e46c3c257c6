// The interface program: attaches every part of the page and runs the start-up
// order once the document has been parsed.
import { onUnauthorized } from "./api.js";
import { attachNavigation, runLoaders } from "./pages.js";
import { page } from "./state.js";
import { attachStatus, loadState, runCheck, startStatusTimers } from "./status.js";
import { attachAccount, refreshFromServer, renderAccount, setItemNamer, startAccountTimer, startSignIn, takeFragment } from "./account.js";
import { checkLauncher } from "./forced_update.js";
import { startHero } from "./home.js";
// The cosmetics subsystem; until its modules exist these are empty (see ui/build.mjs).
import * as catalogue from "./cosmetics/catalogue.js";
import * as thumbnails from "./cosmetics/thumbnails.js";

const launcherCheckEvery = 1_800_000;
const friendsEvery = 20_000;

// Previews must never keep the launcher page from working.
function setUpCosmetics() {
  const find = catalogue.findItem;
  if (typeof find === "function") setItemNamer((id) => find(id)?.name);
  try {
    const started = thumbnails.hydratePreviews?.(document);
    started?.catch?.((e) => console.error("Item preview", e));
  } catch (e) {
    console.error("Item preview", e);
  }
}

function attachAll() {
  onUnauthorized(renderAccount);
  attachNavigation();
  attachStatus(startSignIn);
  attachAccount();
  startStatusTimers();
  startAccountTimer();
  setInterval(() => {
    if (page.currentPage === "friends") runLoaders("friends");
  }, friendsEvery);
  startHero();
}

async function start() {
  setUpCosmetics();
  takeFragment();
  attachAll();
  await loadState();
  try {
    await refreshFromServer();
  } catch (e) {
    // a bad server answer must not cost the install check or the forced-update timer
    console.error("Start-up refresh", e);
  }
  runCheck();
  checkLauncher();
  setInterval(checkLauncher, launcherCheckEvery);
}

start();
