// Seeded accounts. Tokens are fixed so that tests and a person can use them;
// presence (online, playing) is set through /__dev/presence.
// Profiles cover what the page shows: one with battle-pass progress and an
// inbox, one without either, an administrator and a banned account.
const adminAvatar =
  "data:image/svg+xml," +
  encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 8 8"><rect width="8" height="8" fill="#ffc933"/><path d="M2 2h4L2 6h4" stroke="#2a1a00" fill="none"/></svg>');

export const seedPlayers = () => [
  {
    id: "1",
    name: "Admin",
    token: "dev-admin-token",
    admin: true,
    banned: false,
    online: true,
    playing: false,
    discord: "admin#0001",
    discordId: "100000000000000001",
    avatar: adminAvatar,
    coins: 1234567,
    wins: 42,
    kills: 1337,
    owned: ["skin.flint", "pick.default", "glider.default", "skin.kid.gold"],
    progress: { level: 12, into: 350, per: 1000, quests: [{ name: "נצח משחק", prog: 1, target: 1, done: true }] },
    inbox: [],
  },
  {
    id: "2",
    name: "Noa",
    token: "dev-player-noa",
    admin: false,
    banned: false,
    online: false,
    playing: false,
    discord: "noa",
    discordId: "100000000000000002",
    avatar: "",
    coins: 2400,
    wins: 3,
    kills: 57,
    owned: ["skin.flint", "pick.default", "glider.default"],
    progress: {
      level: 7,
      into: 1,
      per: 3,
      quests: [
        { name: "שחק 3 משחקים", prog: 1, target: 3, done: false },
        { name: "אסוף 500 מטבעות", prog: 500, target: 500, done: true },
      ],
    },
    inbox: [
      { from: "באטל פאס", item: "skin.kid.gold", msg: "" },
      { from: "Itai", item: "glider.storm", msg: "יום הולדת שמח" },
    ],
  },
  {
    id: "3",
    name: "Itai",
    token: "dev-player-itai",
    admin: false,
    banned: false,
    online: false,
    playing: false,
    discord: "",
    discordId: "100000000000000003",
    avatar: "",
    coins: 0,
    wins: 0,
    kills: 0,
    owned: [],
  },
  { id: "4", name: "Banned", token: "dev-player-banned", admin: false, banned: true, online: false, playing: false, discord: "banned", discordId: "100000000000000004", avatar: "", coins: 0, wins: 0, kills: 0, owned: [] },
];

// The profile record that the page reads (the fields it knows, no token).
export function profileOf(p) {
  const out = { name: p.name, discord: p.discord ?? "", avatar: p.avatar ?? "", coins: p.coins ?? 0 };
  Object.assign(out, { wins: p.wins ?? 0, kills: p.kills ?? 0, owned: [...(p.owned ?? [])], admin: p.admin === true });
  if (p.progress) out.progress = structuredClone(p.progress);
  if (p.inbox) out.inbox = structuredClone(p.inbox);
  return out;
}

export function register(dev) {
  dev.onReset((state) => {
    state.players = seedPlayers();
  });
}
