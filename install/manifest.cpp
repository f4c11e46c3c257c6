#include "install/manifest.h"

#include <fstream>
#include <sstream>

namespace {
Result<FileEntry> parseEntry(const Json& item) {
    if (item.is_null()) return FileEntry{};
    if (!item.is_object()) return fail("json: cannot unmarshal " + std::string(item.type_name()) + " into FileEntry");
    FileEntry e;
    auto path = textMember(item, "path");
    if (!path) return std::unexpected(path.error());
    auto size = integerMember(item, "size");
    if (!size) return std::unexpected(size.error());
    auto sha = textMember(item, "sha256");
    if (!sha) return std::unexpected(sha.error());
    return FileEntry{*path, *size, *sha};
}
}  // namespace

Result<Manifest> parseManifest(std::string_view text) {
    auto doc = decodeObject(text);
    if (!doc) return std::unexpected(doc.error());
    Manifest m;
    auto version = textMember(*doc, "version");
    if (!version) return std::unexpected(version.error());
    m.version = *version;
    auto total = integerMember(*doc, "total");
    if (!total) return std::unexpected(total.error());
    m.total = *total;
    if (const Json* files = findMember(*doc, "files"); files && !files->is_null()) {
        if (!files->is_array())
            return fail("json: cannot unmarshal " + std::string(files->type_name()) + " into files");
        m.files.emplace();
        for (const Json& item : *files) {
            auto entry = parseEntry(item);
            if (!entry) return std::unexpected(entry.error());
            m.files->push_back(std::move(*entry));
        }
    }
    return m;
}

std::string encodeManifest(const Manifest& manifest) {
    Json doc;
    doc["version"] = manifest.version;
    if (manifest.files) {
        doc["files"] = Json::array();
        for (const auto& f : *manifest.files)
            doc["files"].push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}});
    } else {
        doc["files"] = nullptr;
    }
    doc["total"] = manifest.total;
    return encodeJSON(doc);
}

std::optional<Manifest> localManifest(const std::filesystem::path& installDir) {
    std::ifstream in(installDir / kLocalManifestName, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    auto m = parseManifest(text.str());
    if (!m) return std::nullopt;
    return std::move(*m);
}
