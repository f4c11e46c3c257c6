// The fixed list of cosmetic items. Pure data: imports nothing, touches no DOM.

export const rarityOrder = ["common", "uncommon", "rare", "epic", "legendary"];

const rarities = {
  common: { name: "רגיל", color: "#a7b0bd", price: 400, next: "uncommon" },
  uncommon: { name: "לא נפוץ", color: "#5fd35f", price: 600, next: "rare" },
  rare: { name: "נדיר", color: "#3fa9ff", price: 900, next: "epic" },
  epic: { name: "אפי", color: "#b65cff", price: 1400, next: "legendary" },
  legendary: { name: "אגדי", color: "#ffb02e", price: 2000, next: "legendary" },
};

export const rarityPrice = Object.fromEntries(rarityOrder.map((k) => [k, rarities[k].price]));
export const nextRarity = Object.fromEntries(rarityOrder.map((k) => [k, rarities[k].next]));

export function rarityLabel(key) {
  const r = rarities[key];
  return r ? { name: r.name, color: r.color } : undefined;
}

const row = (keys) => (values) => Object.fromEntries(keys.map((k, i) => [k, values[i]]).filter(([, v]) => v !== undefined));

export const baseSkins = [
  ["flint", "flint", "common"],
  ["kid", "הילד", "common"],
  ["jogger", "הרץ", "common"],
  ["mom", "אמא", "common"],
  ["pebble", "pebble", "rare"],
  ["mossy", "mossy", "rare"],
  ["rusty", "rusty", "rare"],
  ["sprout", "sprout", "rare"],
  ["quill", "quill", "rare"],
  ["cobble", "cobble", "rare"],
  ["hipster", "ההיפסטר", "epic"],
  ["cop", "השוטר", "epic"],
  ["grandpa", "סבא", "epic"],
  ["zorb", "zorb", "epic"],
  ["bramble", "bramble", "epic"],
  ["bodyguard", "השומר", "legendary"],
  ["boss", "הבוס", "legendary"],
  ["rival1", "יריב 1", "legendary"],
  ["rival2", "יריב 2", "legendary"],
].map(row(["id", "name", "rarity"]));

export const skinStyles = [
  ["gold", "זהב", "legendary", [1, 0.78, 0.28], 0.7, 0.75],
  ["shadow", "צל", "epic", [0.07, 0.068, 0.1], 0.85],
  ["lava", "לבה", "epic", [1, 0.32, 0.08], 0.6, undefined, 0.35],
  ["neon", "ניאון", "epic", undefined, undefined, undefined, 0.2, 0.45, 1.7],
  ["arctic", "קרח", "rare", [0.75, 0.9, 1], 0.6, 0.35, 0.12],
  ["toxic", "רעיל", "rare", [0.45, 1, 0.25], 0.55],
  ["candy", "סוכריה", "rare", undefined, undefined, undefined, undefined, 0.82, 1.35],
].map(row(["id", "name", "rarity", "tint", "mix", "metal", "glow", "hue", "sat"]));

export const outfitSkins = [
  ["astronaut", "האסטרונאוט", "legendary", "sprout"],
  ["ninja", "הנינג'ה", "epic", "jogger"],
  ["knight", "האביר", "legendary", "bodyguard"],
  ["pirate", "הפיראט", "epic", "flint"],
  ["robot", "הרובוט", "legendary", "boss"],
  ["alien", "החייזר", "epic", "jogger"],
  ["chef", "השף", "rare", "flint"],
  ["firefighter", "הכבאי", "epic", "bodyguard"],
  ["builder", "הבנאי", "rare", "sprout"],
  ["wizard", "הקוסם", "legendary", "flint"],
  ["footballer", "הכדורגלן", "rare", "jogger"],
  ["viking", "הוויקינג", "epic", "boss"],
  ["dj", "הדי ג'יי", "epic", "rival1"],
  ["samurai", "הסמוראי", "legendary", "sprout"],
  ["hero", "גיבור העל", "epic", "bodyguard"],
  ["king", "המלך", "legendary", "boss"],
  ["skeleton", "השלד", "epic", "jogger"],
  ["zombie", "הזומבי", "rare", "flint"],
  ["cowboy", "הקאובוי", "rare", "rival1"],
  ["diver", "הצוללן", "rare", "sprout"],
  ["santa", "סנטה", "epic", "boss"],
  ["cyber", "סייבר", "legendary", "rival1"],
  ["mummy", "המומיה", "epic", "jogger"],
  ["dino", "הדינו", "legendary", "boss"],
].map(row(["id", "name", "rarity", "base"]));

export const pickaxeDefs = [
  ["default", "מכוש רגיל", "common", "pick", ["#8a6a45", "#c9d2dc", "#2f7dd8"]],
  ["axe", "גרזן יער", "uncommon", "axe", ["#6b4a2e", "#b8c2cc", "#3c8a3c"]],
  ["hammer", "פטיש בנאי", "uncommon", "hammer", ["#3a3f47", "#f2b331", "#24272c"]],
  ["pan", "מחבת של אמא", "rare", "pan", ["#2b2b2b", "#3a3a3a", "#d24b3a"]],
  ["wrench", "מפתח שוודי", "rare", "wrench", ["#c0392b", "#9aa3ad", "#24272c"]],
  ["candy", "מקל סוכריה", "rare", "candy", ["#ffffff", "#ff4f6d", "#ffffff"]],
  ["scythe", "חרמש לילה", "epic", "scythe", ["#1d1730", "#b65cff", "#e2d6ff"]],
  ["ice", "מכוש קרח", "epic", "pick", ["#9fd4ff", "#e8f7ff", "#3fa9ff"], "#7fd0ff"],
  ["lava", "מכוש לבה", "epic", "axe", ["#2a1410", "#ff5a1f", "#ffd27a"], "#ff5a1f"],
  ["sword", "חרב שמש", "legendary", "sword", ["#5a3a12", "#ffd54a", "#ffffff"], "#ffd54a"],
  ["gold", "מכוש זהב", "legendary", "pick", ["#b8860b", "#ffcf3a", "#fff1a8"], "#ffcf3a"],
  ["neon", "מכוש ניאון", "legendary", "hammer", ["#111111", "#39ff9f", "#ff3df2"], "#39ff9f"],
].map(row(["id", "name", "rarity", "head", "c", "glow"]));

export const gliderDefs = [
  ["default", "מצנח רגיל", "common", "dome", ["#3fa9ff", "#ffffff"], "stripes"],
  ["sunset", "שקיעה", "uncommon", "dome", ["#ff7a45", "#ffd166"], "stripes"],
  ["check", "משבצות", "uncommon", "dome", ["#111111", "#ffffff"], "checker"],
  ["umbrella", "מטרייה", "rare", "umbrella", ["#e63946", "#f1faee"], "stripes"],
  ["jungle", "ג'ונגל", "rare", "wing", ["#2d6a4f", "#95d5b2"], "stripes"],
  ["ocean", "אוקיינוס", "rare", "dome", ["#0077b6", "#90e0ef"], "checker"],
  ["royal", "מלכותי", "epic", "wing", ["#5a189a", "#ffd60a"], "stripes"],
  ["storm", "סערה", "epic", "dome", ["#3c096c", "#c77dff"], "solid"],
  ["flag", "כחול לבן", "epic", "dome", ["#0038b8", "#ffffff"], "stripes"],
  ["dragon", "דרקון", "legendary", "wing", ["#9d0208", "#ffba08"], "checker"],
  ["gold", "מצנח זהב", "legendary", "umbrella", ["#ffcf3a", "#b8860b"], "stripes"],
  ["galaxy", "גלקסיה", "legendary", "wing", ["#10002b", "#e0aaff"], "checker"],
].map(row(["id", "name", "rarity", "shape", "c", "pattern"]));

const outfitById = new Map(outfitSkins.map((o) => [o.id, o]));

export function outfitBase(outfitId) {
  return outfitById.get(outfitId)?.base;
}

export function isOutfit(id) {
  return outfitById.has(id);
}

export function derivedRarity(baseRarity, styleRarity) {
  const a = rarityOrder.indexOf(nextRarity[baseRarity]);
  const b = rarityOrder.indexOf(styleRarity);
  return rarityOrder[Math.max(a, b)];
}

const toolPrice = (d) => (d.id === "default" ? 0 : rarityPrice[d.rarity]);

function buildItems() {
  const items = [];
  for (const b of baseSkins) {
    items.push({ id: `skin.${b.id}`, type: "skin", base: b.id, name: b.name, rarity: b.rarity, price: b.rarity === "common" ? 0 : rarityPrice[b.rarity] });
    for (const s of skinStyles) {
      const rarity = derivedRarity(b.rarity, s.rarity);
      items.push({ id: `skin.${b.id}.${s.id}`, type: "skin", base: b.id, style: s.id, name: `${b.name} ${s.name}`, rarity, price: rarityPrice[rarity] });
    }
  }
  for (const o of outfitSkins) {
    items.push({ id: `skin.${o.id}`, type: "skin", base: o.base, outfit: o.id, name: o.name, rarity: o.rarity, price: rarityPrice[o.rarity], isNew: true });
  }
  for (const d of pickaxeDefs) items.push({ id: `pick.${d.id}`, type: "pickaxe", name: d.name, rarity: d.rarity, price: toolPrice(d), def: d });
  for (const d of gliderDefs) items.push({ id: `glider.${d.id}`, type: "glider", name: d.name, rarity: d.rarity, price: toolPrice(d), def: d });
  return items;
}

let items;
let index;

export function catalogueItems() {
  items ??= buildItems();
  return items;
}

export function findItem(id) {
  index ??= new Map(catalogueItems().map((it) => [it.id, it]));
  return index.get(id);
}

export function itemPrice(id, shop) {
  const item = findItem(id);
  if (!item) return undefined;
  const featured = shop?.featured;
  if (Array.isArray(featured) && featured.includes(id)) return Math.floor((item.price * 0.8) / 50 + 0.5) * 50;
  return item.price;
}
