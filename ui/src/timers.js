// Every period and wait of the page, in milliseconds.
export const timers = {
  statePoll: 400, // while downloading, repairing or publishing
  keepAlive: 4000,
  updateCheck: 300_000,
  accountRefresh: 30_000,
  friendsRefresh: 20_000, // only while the friends page is shown
  launcherCheck: 1_800_000,
  signInPoll: 1000,
  signInWait: 600_000,
  restartPoll: 1000,
  restartWait: 60_000,
  toast: 2600,
  confirmWindow: 5000, // an armed "לחץ שוב לאישור" button falls back after this
  heroFrame: 1000 / 30, // the hero animation at most 30 frames a second
};
