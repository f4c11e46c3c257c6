// The one shared page state; every other module keeps only its own small state.
export const page = {
  launcherState: null, // last state answered by the launcher, replaced whole
  profile: null, // the signed-in player's profile, or null when signed out
  shop: null,
  friendLists: { friends: [], incoming: [], outgoing: [] },
  currentPage: "home",
};

export const signedIn = () => page.profile !== null && page.profile !== undefined;
