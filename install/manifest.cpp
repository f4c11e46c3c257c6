#include "install/manifest.h"

#include "install/manifest_reader.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdint>
#include <functional>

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
        m.files->reserve(files->size());
        for (const Json& item : *files) {
            FileEntry entry = TRY(parseEntry(item));
            m.files->push_back(entry);
        }
    }
    return m;
}

Result<Manifest> parseManifest(std::string_view text, ManifestParts parts) {
    // Releases of tens of thousands of files are read on every check.
    if (auto plain = readPlainManifest(text, parts)) return std::move(*plain);
    auto m = parseManifestGeneral(text);
    if (m && m->files && parts == ManifestParts::versionOnly) m->files->clear();
    return m;
}

namespace {
// One JSON text by the document writer's rules, without its line feed.
void appendText(std::string& out, std::string_view text) {
    const auto plain = [](char c) {
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
    };
    if (std::all_of(text.begin(), text.end(), plain)) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    std::string quoted = encodeJSON(Json(std::string(text)));
    quoted.pop_back();
    out += quoted;
}
}  // namespace

// Written member by member: a document tree of a big release would cost many
// times the text.
std::string encodeManifest(const Manifest& manifest) {
    std::string out = "{\"version\":";
    appendText(out, manifest.version);
    out += ",\"files\":";
    if (!manifest.files) {
        out += "null";
    } else {
        const FileList& files = *manifest.files;
        out += '[';
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (i > 0) out += ',';
            out += "{\"path\":";
            appendText(out, files.path(i));
            out += ",\"size\":" + std::to_string(files.fileSize(i)) + ",\"sha256\":";
            appendText(out, files.sha256(i));
            out += '}';
        }
        out += ']';
    }
    out += ",\"total\":" + std::to_string(manifest.total) + "}";
    return out;
}

namespace {
// The local manifest read a piece at a time, so that a big one is never held
// as text; none when it is not in the plain shape (or cannot be read).
std::optional<Manifest> readLocalInPieces(const std::filesystem::path& file) {
    auto input = InputFile::open(file);
    if (!input) return std::nullopt;
    constexpr std::size_t kPiece = 256 * 1024;
    const std::function<bool(std::string&)> more = [&](std::string& buffer) {
        const std::size_t had = buffer.size();
        buffer.resize(had + kPiece);
        const auto got = input->read(buffer.data() + had, kPiece);
        buffer.resize(had + (got ? *got : 0));
        return got && *got > 0;
    };
    return readPlainManifestPieces(more);
}
}  // namespace

std::optional<Manifest> localManifest(const std::filesystem::path& installDir) {
    const auto file = installDir / kLocalManifestName;
    if (auto plain = readLocalInPieces(file)) return plain;
    const auto text = readWholeFile(file);
    if (!text) return std::nullopt;
    auto m = parseManifestGeneral(*text);
    if (!m) return std::nullopt;
    return std::move(*m);
}
