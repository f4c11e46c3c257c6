// How each outfit repaints its base model and which gear it wears. Pure data.

const look = (pal, cover, pattern, gear, extra = {}) => ({ pal, cover: new Set(cover), pattern, gear, ...extra });
const pal = (shirt, shirt2, pants, pants2, shoes, gloves, skin, hair) =>
  Object.fromEntries(Object.entries({ shirt, shirt2, pants, pants2, shoes, gloves, skin, hair }).filter(([, v]) => v));
const ALL = ["arms", "legs", "hands", "neck"];

export const outfitLooks = {
  astronaut: look(pal("#eef1f5", "#2a62d8", "#e3e7ee", "#ff6a2a", "#5d6673", "#c9d0da"), ALL, "chestpanel", ["bubble", "lifepack", "antennaSmall"], { lpattern: "kneepads" }),
  ninja: look(pal("#17181d", "#c4202f", "#17181d", null, "#0c0c0f", "#101014"), ALL, "sash", ["ninjaHood", "katanaBack"]),
  knight: look(pal("#9aa5b1", "#c8202f", "#7e8893", null, "#5a626b", "#8d97a2"), ALL, "tabard", ["knightHelm", "pauldrons", "capeRed", "chestPlate"], { metal: true }),
  pirate: look(pal("#f1e9d6", "#8b1d24", "#4a3326", null, "#16110d", null, null, "#2a1b12"), [], "vest", ["tricorn", "eyepatch", "beardBlack"]),
  robot: look(pal("#46566a", "#3fe0ff", "#36414f", "#3fe0ff", "#22282f", "#5b6b80", "#7c8ea3"), ALL, "circuit", ["robotHead", "robotPack"], { lpattern: "sidestripe", metal: true, glow: "#3fe0ff" }),
  alien: look(pal("#5b2a86", "#b6ff3a", "#3d1c5c", null, "#22122f", null, "#7ed957", "#4fa83a"), ["arms", "legs"], "chevron", ["alienAntennae", "alienEyes"]),
  chef: look(pal("#f7f7f4", "#d9d9d2", "#22252b", null, "#111", null, null, "#3a2a1f"), [], "buttons", ["chefHat", "apron", "mustache"]),
  firefighter: look(pal("#c99a3a", "#e8ff3a", "#b98b31", "#e8ff3a", "#1b1b1b", "#3a2a1a"), ["arms", "legs", "hands"], "reflect", ["fireHelmet", "airTank"], { lpattern: "reflect" }),
  builder: look(pal("#ff7a1a", "#e9ff4d", "#2f4a7a", null, "#5a3a1c", "#c7a26a"), ["hands"], "reflect", ["hardHat", "toolBelt"]),
  wizard: look(pal("#3b2a8c", "#ffd34a", "#3b2a8c", "#ffd34a", "#2a1d5c", null, null, "#e8e8e8"), ["arms", "legs"], "stars", ["wizardHat", "beardWhite", "robeSkirt"], { lpattern: "robehem" }),
  footballer: look(pal("#ffd400", "#0b3fa8", "#0b3fa8", "#ffd400", "#f2f2f2"), [], "jersey", ["sweatband"], { lpattern: "socks" }),
  viking: look(pal("#6b4a2f", "#c9a36b", "#4b3a2a", null, "#2b1f16", "#3b2a1c", null, "#c4642a"), ["hands"], "fur", ["vikingHelm", "beardOrange", "shieldBack", "furCollar"]),
  dj: look(pal("#18151f", "#ff2fd2", "#22202b", "#2fe9ff", "#f4f4f4"), ["arms"], "neonlines", ["headphones", "shades"], { lpattern: "sidestripe", glow: "#ff2fd2" }),
  samurai: look(pal("#9e1b22", "#1a1a1a", "#1f1f26", null, "#141414", "#2a2a2a"), ["arms", "legs", "hands"], "lamellar", ["kabuto", "pauldronsRed", "katanaBack"]),
  hero: look(pal("#1d4fd8", "#ffd400", "#1d4fd8", "#d81d2a", "#d81d2a", "#d81d2a"), ALL, "emblem", ["heroMask", "capeHero"], { lpattern: "boots" }),
  king: look(pal("#7a1020", "#ffcc33", "#2a1640", null, "#1a0f12", null, null, "#f0f0f0"), ["arms", "legs"], "royal", ["crown", "capeRoyal", "beardWhite"], { metal: false }),
  skeleton: look(pal("#121214", "#ecebe4", "#121214", "#ecebe4", "#0a0a0a", "#ecebe4", "#ecebe4", "#121214"), ALL, "ribs", ["skullFace"], { lpattern: "bones" }),
  zombie: look(pal("#5f6b4a", "#3b2a22", "#3a3f4f", "#5a2020", "#2a2620", null, "#8fae7a", "#2b2b20"), [], "torn", ["zombieEyes", "bandage"], { lpattern: "torn" }),
  cowboy: look(pal("#c64a3b", "#6b4526", "#33507a", null, "#5a3a1d", null, null, "#3b2a1c"), [], "vestOpen", ["cowboyHat", "bandana", "holster"]),
  diver: look(pal("#111418", "#ffd400", "#111418", "#ffd400", "#ffd400", "#111418"), ALL, "sidestripe", ["divingMask", "airTank", "flippers"], { lpattern: "sidestripe" }),
  santa: look(pal("#c8102e", "#ffffff", "#c8102e", null, "#111111", "#111111", null, "#ffffff"), ["arms", "legs", "hands"], "santa", ["santaHat", "beardWhite", "sack"], { lpattern: "boots" }),
  cyber: look(pal("#14171c", "#00ffb2", "#14171c", "#00ffb2", "#0b0d10", "#20242b"), ALL, "neonlines", ["visor", "shoulderLights", "wingsLight"], { lpattern: "neonlines", metal: true, glow: "#00ffb2" }),
  mummy: look(pal("#d8ccaa", "#a8987a", "#d8ccaa", "#a8987a", "#b8a888", "#d8ccaa", "#d8ccaa", "#d8ccaa"), ALL, "wraps", ["mummyEyes"], { lpattern: "wraps" }),
  dino: look(pal("#3fa34d", "#f1d36b", "#3fa34d", null, "#2b7a37", "#3fa34d", "#3fa34d", "#2b7a37"), ALL, "belly", ["dinoHood", "dinoTail", "dinoSpikes"]),
};
