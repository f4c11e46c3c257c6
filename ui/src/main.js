// The interface program: attaches every part of the page and runs the start-up
// order once the document has been parsed.
import { onUnauthorized } from "./api.js";
import { attachNavigation, runLoaders } from "./pages.js";
import { page } from "./state.js";
import { attachStatus, loadState, runCheck, startStatusTimers } from "./status.js";
import { attachAccount, refreshFromServer, renderAccount, setItemNamer, startAccountTimer, startSignIn, takeFragment } from "./account.js";
import { checkLauncher } from "./forced_update.js";
import { startHero } from "./home.js";
import { attachAdmin } from "./admin.js";
import { findItem } from "./cosmetics/catalogue.js";
import { hydratePreviews, preparePictures } from "./cosmetics/thumbnails.js";
import { timers } from "./timers.js";
import { attachFriends } from "./friends.js";
import { attachShop } from "./shop.js";
import { attachOffline } from "./offline.js";
import { attachToast } from "./toast.js";
import { attachSupport } from "./support.js";

// Previews must never keep the launcher page from working.
function setUpCosmetics() {
  setItemNamer((id) => findItem(id)?.name);
  try {
    hydratePreviews(document).catch((e) => console.error("Item preview", e));
    preparePictures().catch((e) => console.error("Item preview", e));
  } catch (e) {
    console.error("Item preview", e);
  }
}

function attachAll() {
  onUnauthorized(renderAccount);
  attachNavigation();
  attachToast();
  attachOffline(refreshFromServer);
  attachStatus(startSignIn);
  attachSupport();
  attachAccount();
  attachFriends();
  attachShop();
  attachAdmin();
  startStatusTimers();
  startAccountTimer();
  setInterval(() => {
    if (page.currentPage === "friends") runLoaders("friends");
  }, timers.friendsRefresh);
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
  setInterval(checkLauncher, timers.launcherCheck);
}

start();
