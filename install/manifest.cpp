#include "install/manifest.h"

#include "install/manifest_reader.h"
#include "platform/files.h"

#include <cstdint>

namespace {
Result<FileEntry> parseEntry(const Json& item) {
    if (item.is_null()) return FileEntry{};
    if (!item.is_object()) return cannotUnmarshal(item, "FileEntry");
    auto path = TRY(textMember(item, "path"));
    auto size = TRY(integerMember(item, "size"));
    auto sha = TRY(textMember(item, "sha256"));
    return FileEntry{std::move(path), size, std::move(sha)};
}
}  // namespace

Result<Manifest> parseManifestGeneral(std::string_view text) {
    const Json doc = TRY(decodeObject(text));
    Manifest m;
    std::string version = TRY(textMember(doc, "version"));
    m.version = std::move(version);
    m.total = TRY(integerMember(doc, "total"));
    if (const Json* files = findMember(doc, "files"); files && !files->is_null()) {
        if (!files->is_array()) return cannotUnmarshal(*files, "files");
        m.files.emplace();
        for (const Json& item : *files) {
            FileEntry entry = TRY(parseEntry(item));
            m.files->push_back(std::move(entry));
        }
    }
    return m;
}

Result<Manifest> parseManifest(std::string_view text, ManifestParts parts) {
    if (parts == ManifestParts::versionOnly)
        return visitManifest(
            text, [](FileEntry&&) {}, [] {});
    // Releases of tens of thousands of files are read on every check.
    if (auto plain = readPlainManifest(text)) return std::move(*plain);
    return parseManifestGeneral(text);
}

Result<Manifest> visitManifest(std::string_view text, const std::function<void(FileEntry&&)>& visit,
                               const std::function<void()>& restart) {
    if (auto plain = readPlainManifest(text, &visit)) return std::move(*plain);
    restart();
    auto m = parseManifestGeneral(text);
    if (m && m->files) {
        for (auto& f : *m->files) visit(std::move(f));
        m->files->clear();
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
    std::string text = encodeJSON(doc);
    text.pop_back();  // the file holds the document alone
    return text;
}

std::optional<Manifest> localManifest(const std::filesystem::path& installDir) {
    const auto text = readWholeFile(installDir / kLocalManifestName);
    if (!text) return std::nullopt;
    auto m = parseManifest(*text);
    if (!m) return std::nullopt;
    return std::move(*m);
}
