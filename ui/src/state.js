// The one shared page state; every other module keeps only its own small state.
import { readToken } from "./token.js";

export const page = {
  launcherState: null, // last state answered by the launcher, replaced whole
  profile: null, // the signed-in player's profile, or null when signed out
  shop: null,
  friendLists: { friends: [], incoming: [], outgoing: [] },
  currentPage: "home",
  // the last refresh could not reach the game server (no answer or a server fault)
  offline: false,
};

export const signedIn = () => page.profile !== null && page.profile !== undefined;

// A stored session the server could not confirm during an outage still counts
// for what needs no server: playing the installed game, and never "sign in".
export const sessionHeld = () => signedIn() || (page.offline && readToken() !== "");
