#pragma once
// The release manifest: on the server as /game/manifest.json, in the install
// directory as .manifest.json (the last release installed completely).
#include "install/file_list.h"
#include "localapi/json.h"
#include "platform/error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Manifest {
    std::string version;
    std::optional<FileList> files;  // none when the document has no list
    std::int64_t total = 0;
};

inline constexpr const char* kLocalManifestName = ".manifest.json";

enum class ManifestParts {
    all,
    versionOnly,  // checked whole, but the file list is not kept
};

Result<Manifest> parseManifest(std::string_view text, ManifestParts parts = ManifestParts::all);

// The launcher's own form: members in order, no white space at all.
std::string encodeManifest(const Manifest& manifest);

// The install directory's .manifest.json; none when missing, unreadable or invalid.
std::optional<Manifest> localManifest(const std::filesystem::path& installDir);
