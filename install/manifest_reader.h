#pragma once
// A reader for manifests in the launcher's own shape, without a document tree.
#include "install/manifest.h"

#include <functional>
#include <optional>
#include <string_view>

// The manifest when `text` begins with one in the plain shape: exact member
// names, each at most once, text without escapes, whole numbers. None for
// anything else (other shapes, nulls, invalid JSON): the general reader, with
// its rules and messages, decides those. Content after the object is ignored.
std::optional<Manifest> readPlainManifest(std::string_view text,
                                          ManifestParts parts = ManifestParts::all);

// As readPlainManifest, over a text that comes in pieces: `more` appends the
// next piece to its argument and answers false when there is none. Only a
// little more than one piece is held at a time.
std::optional<Manifest> readPlainManifestPieces(const std::function<bool(std::string&)>& more);

// The general reader: case-folded names, nulls, and the JSON reader's messages.
Result<Manifest> parseManifestGeneral(std::string_view text);
