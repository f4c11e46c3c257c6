// Seeded accounts. Tokens are fixed so that tests and a person can use them.
export const seedPlayers = () => [
  { id: "1", name: "Admin", token: "dev-admin-token", admin: true, banned: false },
  { id: "2", name: "Noa", token: "dev-player-noa", admin: false, banned: false },
  { id: "3", name: "Itai", token: "dev-player-itai", admin: false, banned: false },
  { id: "4", name: "Banned", token: "dev-player-banned", admin: false, banned: true },
];

export function register(dev) {
  dev.onReset((state) => {
    state.players = seedPlayers();
  });
}
