// Written by tools/modelgen/generate.mjs: a digest of the models and of the
// code that builds and draws items, so stored pictures of older art are redrawn.
export const artVersion = "fcb4d053cd001c10";
