#include "install/manifest.h"

#include "platform/files.h"

#include <cstdint>
#include <initializer_list>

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

namespace {
// Reads a manifest in the launcher's own shape straight into the record: exact
// member names, each once, of the right types. Anything else gives up, and the
// general reader (case-folded names, nulls, errors) takes over. Releases of
// tens of thousands of files are read on every check and state report.
class ManifestReader : public nlohmann::json_sax<Json> {
public:
    Manifest manifest;
    bool complete = false;

    bool null() override { return false; }
    bool boolean(bool) override { return false; }
    bool number_float(number_float_t, const string_t&) override { return false; }
    bool binary(binary_t&) override { return false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
    bool number_unsigned(number_unsigned_t v) override {
        return v <= static_cast<number_unsigned_t>(INT64_MAX) && number_integer(static_cast<number_integer_t>(v));
    }
    bool number_integer(number_integer_t v) override {
        if (where_ == Where::topTotal) return setTop(v);
        if (where_ != Where::entrySize) return false;
        entry_.size = v;
        where_ = Where::entry;
        return true;
    }
    bool string(string_t& v) override {
        if (where_ == Where::topVersion) {
            manifest.version = std::move(v);
            where_ = Where::top;
            return true;
        }
        if (where_ == Where::entryPath) entry_.path = std::move(v);
        else if (where_ == Where::entrySha) entry_.sha256 = std::move(v);
        else return false;
        where_ = Where::entry;
        return true;
    }
    bool start_object(std::size_t) override {
        if (where_ == Where::start) {
            where_ = Where::top;
            return true;
        }
        if (where_ != Where::files) return false;
        where_ = Where::entry;
        entrySeen_ = 0;
        entry_ = FileEntry{};
        return true;
    }
    bool end_object() override {
        if (where_ == Where::entry) {
            manifest.files->push_back(std::move(entry_));
            where_ = Where::files;
            return true;
        }
        if (where_ != Where::top) return false;
        complete = true;
        where_ = Where::finished;
        return true;
    }
    bool start_array(std::size_t) override {
        if (where_ != Where::topFiles) return false;
        manifest.files.emplace();
        where_ = Where::files;
        return true;
    }
    bool end_array() override {
        if (where_ != Where::files) return false;
        where_ = Where::top;
        return true;
    }
    bool key(string_t& k) override {
        if (where_ == Where::top) return pick(k, topSeen_, {{"version", Where::topVersion}, {"files", Where::topFiles}, {"total", Where::topTotal}});
        if (where_ == Where::entry) return pick(k, entrySeen_, {{"path", Where::entryPath}, {"size", Where::entrySize}, {"sha256", Where::entrySha}});
        return false;
    }

private:
    enum class Where { start, top, topVersion, topFiles, topTotal, files, entry, entryPath, entrySize, entrySha, finished };

    bool setTop(number_integer_t v) {
        manifest.total = v;
        where_ = Where::top;
        return true;
    }
    bool pick(const std::string& k, unsigned& seen, std::initializer_list<std::pair<std::string_view, Where>> names) {
        unsigned bit = 1;
        for (const auto& [name, next] : names) {
            if (k == name) {
                if (seen & bit) return false;
                seen |= bit;
                where_ = next;
                return true;
            }
            bit <<= 1;
        }
        return false;
    }

    Where where_ = Where::start;
    unsigned topSeen_ = 0;
    unsigned entrySeen_ = 0;
    FileEntry entry_;
};

Result<Manifest> parseManifestDocument(std::string_view text) {
    const Json doc = TRY(decodeObject(text));
    Manifest m;
    std::string version = TRY(textMember(doc, "version"));
    m.version = std::move(version);
    m.total = TRY(integerMember(doc, "total"));
    if (const Json* files = findMember(doc, "files"); files && !files->is_null()) {
        if (!files->is_array())
            return cannotUnmarshal(*files, "files");
        m.files.emplace();
        for (const Json& item : *files) {
            FileEntry entry = TRY(parseEntry(item));
            m.files->push_back(std::move(entry));
        }
    }
    return m;
}

}  // namespace

Result<Manifest> parseManifest(std::string_view text) {
    ManifestReader reader;
    try {
        Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, false);
    } catch (const Json::exception&) {
        reader.complete = false;
    }
    if (reader.complete) return std::move(reader.manifest);
    return parseManifestDocument(text);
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
