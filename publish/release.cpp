#include "publish/release.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "publish/files.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

namespace {
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool validUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        unsigned min = 0, max = 0xBF;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0) min = 0xA0;
            if (c == 0xED) max = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0) min = 0x90;
            if (c == 0xF4) max = 0x8F;
        } else {
            return false;
        }
        if (s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            const unsigned lo = k == 1 && min ? min : 0x80;
            const unsigned hi = k == 1 ? max : 0xBF;
            if (d < lo || d > hi) return false;
        }
        i += n + 1;
    }
    return true;
}

// A name as manifest text. A name that is not Unicode (an unpaired surrogate on
// Windows, stray bytes elsewhere) has none: the manifest could only hold a
// different name, and conversion on Windows throws.
std::optional<std::string> nameText(const fs::path& name) {
    try {
        std::string text = pathToUtf8(name);
        if (validUtf8(text)) return text;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

struct Item {
    std::string name;
    fs::path path;
    EntryKind kind;
};

Result<std::vector<Item>> listSorted(const fs::path& dir) {
    const auto listed = TRY(listDirectory(dir));
    std::vector<Item> items;
    items.reserve(listed.size());
    for (const auto& entry : listed) {
        auto name = nameText(entry.name);
        if (!name)
            return fail("open " + pathToUtf8(dir) + ": holds a name that is not valid Unicode");
        items.push_back({.name = std::move(*name), .path = dir / entry.name, .kind = entry.kind});
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.name < b.name; });
    return items;
}

bool leadsToFolder(const fs::path& link) {
    const auto kind = targetKind(link);
    return kind && *kind == EntryKind::directory;
}

Result<void> walk(const fs::path& dir, const std::string& prefix, std::vector<FileEntry>& out) {
    const std::vector<Item> items = TRY(listSorted(dir));
    for (const auto& item : items) {
        const std::string rel = prefix.empty() ? item.name : prefix + "/" + item.name;
        if (item.kind == EntryKind::directory) {
            TRY(walk(item.path, rel, out));
            continue;
        }
        if (skippedFromRelease(rel)) continue;
        // A link is never entered, on either system: one to a parent folder would
        // never end. A link to a file counts as that file.
        if (item.kind == EntryKind::link && leadsToFolder(item.path))
            return fail("open " + pathToUtf8(item.path) + ": a link to a folder is not followed");
        const HashedFile hashed = TRY(hashFile(item.path));
        out.push_back({.path = rel, .size = hashed.size, .sha256 = hashed.sha256});
    }
    return {};
}

// The chosen folder itself may be a link; only what lies inside is never followed.
fs::path walkRoot(const fs::path& folder) {
    const auto kind = entryKind(folder);
    if (!kind || *kind != EntryKind::link) return folder;
    auto resolved = resolvedPath(folder);
    return resolved ? *resolved : folder;
}
}  // namespace

bool skippedFromRelease(std::string_view rel) {
    const auto slash = rel.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    return name.starts_with('.') || rel == "config.json";
}

Result<std::vector<FileEntry>> collectRelease(const fs::path& folder) {
    std::vector<FileEntry> entries;
    TRY(walk(walkRoot(folder), "", entries));
    sortByPath(entries);
    return entries;
}

void sortByPath(std::vector<FileEntry>& entries) {
    // std::string compares as unsigned bytes, which is the order wanted.
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
}

Result<std::string> releaseVersion(const std::tm& t, const std::vector<FileEntry>& entries) {
    Sha256 hash;
    for (const auto& e : entries) {
        hash.update(e.path);
        hash.update(e.sha256);
    }
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d-%02d%02d-", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min);
    const std::string digest = TRY(hash.hexDigest());
    return stamp + digest.substr(0, 6);
}

std::tm localTimeNow() {
    // std::localtime shares one result buffer; nobody else in the process uses it.
    static std::mutex lock;
    const std::time_t now = std::time(nullptr);
    std::lock_guard g(lock);
    const std::tm* t = std::localtime(&now);
    return t ? *t : std::tm{};
}

Result<Manifest> buildManifest(const std::tm& localTime, const std::vector<FileEntry>& entries) {
    Manifest m;
    m.version = TRY(releaseVersion(localTime, entries));
    for (const auto& e : entries) m.total += e.size;
    m.files = entries;
    return m;
}
