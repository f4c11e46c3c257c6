import { test } from "node:test";
import assert from "node:assert/strict";
import { catalogueItems, findItem, itemPrice, rarityLabel, outfitBase, derivedRarity } from "../../ui/src/cosmetics/catalogue.js";
import { modelIdFor } from "../../ui/src/cosmetics/models.js";

test("the list holds 200 items with unique ids, built once", () => {
  const items = catalogueItems();
  assert.equal(items.length, 200);
  assert.equal(new Set(items.map((i) => i.id)).size, 200);
  assert.equal(catalogueItems(), items);
});

test("entries at known positions", () => {
  const items = catalogueItems();
  const cases = [
    [1, { id: "skin.flint", price: 0, rarity: "common", type: "skin", base: "flint" }],
    [2, { id: "skin.flint.gold", name: "flint זהב", rarity: "legendary", price: 2000, style: "gold" }],
    [153, { id: "skin.astronaut", base: "sprout", outfit: "astronaut", isNew: true }],
    [177, { id: "pick.default", type: "pickaxe", price: 0 }],
    [189, { id: "glider.default", type: "glider", price: 0 }],
    [200, { id: "glider.galaxy", rarity: "legendary", price: 2000 }],
  ];
  for (const [pos, want] of cases) {
    for (const [k, v] of Object.entries(want)) assert.equal(items[pos - 1][k], v, `${pos} ${k}`);
  }
});

test("style skins take the derived rarity and its price", () => {
  const cases = [
    ["skin.kid.arctic", "rare", 900],
    ["skin.kid.gold", "legendary", 2000],
    ["skin.kid.shadow", "epic", 1400],
    ["skin.pebble.candy", "epic", 1400],
    ["skin.cop.toxic", "legendary", 2000],
    ["skin.rival1.candy", "legendary", 2000],
  ];
  for (const [id, rarity, price] of cases) {
    assert.equal(findItem(id).rarity, rarity, id);
    assert.equal(findItem(id).price, price, id);
  }
  const table = { common: ["legendary", "epic", "epic", "epic", "rare", "rare", "rare"], rare: ["legendary", ...Array(6).fill("epic")] };
  const styles = ["legendary", "epic", "epic", "epic", "rare", "rare", "rare"];
  for (const [base, want] of Object.entries(table)) assert.deepEqual(styles.map((s) => derivedRarity(base, s)), want);
});

test("lookups", () => {
  const ninja = findItem("skin.ninja");
  assert.equal(ninja.base, "jogger");
  assert.equal(ninja.outfit, "ninja");
  assert.equal(ninja.isNew, true);
  for (const id of ["skin.kid.purple", "pickaxe.axe", "", undefined]) assert.equal(findItem(id), undefined, String(id));
  assert.equal(findItem("pick.axe").price, 600);
  assert.equal(findItem("pick.axe").def.head, "axe");
  assert.equal(outfitBase("dino"), "boss");
  assert.equal(outfitBase("kid"), undefined);
  assert.deepEqual(rarityLabel("epic"), { name: "אפי", color: "#b65cff" });
});

test("displayed price with and without the featured discount", () => {
  const featured = (ids) => ({ featured: ids });
  const cases = [
    ["skin.cop", featured(["skin.cop"]), 1100],
    ["skin.cop", featured(["skin.kid"]), 1400],
    ["skin.cop", undefined, 1400],
    ["skin.cop", {}, 1400],
    ["skin.flint", featured(["skin.flint"]), 0],
    ["pick.axe", featured(["pick.axe"]), 500],
    ["skin.kid.arctic", featured(["skin.kid.arctic"]), 700],
    ["skin.kid.gold", featured(["skin.kid.gold"]), 1600],
    ["nope", featured(["nope"]), undefined],
  ];
  for (const [id, shop, want] of cases) assert.equal(itemPrice(id, shop), want, `${id} ${JSON.stringify(shop)}`);
});

test("model ids for skin ids", () => {
  const cases = [["skin.flint", "flint"], ["skin.flint.gold", "flint"], ["", "flint"], ["skin", "flint"], ["skin.ninja", "jogger"], ["skin.astronaut", "sprout"], ["skin.kid.purple", "kid"]];
  for (const [id, want] of cases) assert.equal(modelIdFor(id), want, id);
});
