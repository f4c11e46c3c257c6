// Caches keyed by a text (style or outfit id) and then by the three.js object
// it was made from; the objects' entries go with them.
export function cached(cache, key, obj, make) {
  let perObj = cache.get(key);
  if (!perObj) cache.set(key, (perObj = new WeakMap()));
  if (!perObj.has(obj)) perObj.set(obj, make());
  return perObj.get(obj);
}
