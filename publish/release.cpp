#include "publish/release.h"

#include "platform/paths.h"
#include "platform/sha256.h"
#include "publish/files.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {
std::unexpected<Error> walkError(std::string_view op, const fs::path& p, const std::error_code& ec) {
    return fail(std::string(op) + " " + pathToUtf8(p) + ": " + ec.message());
}

Result<std::vector<fs::directory_entry>> listSorted(const fs::path& dir) {
    std::vector<fs::directory_entry> items;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(*it);
    if (ec) return walkError("open", dir, ec);
    std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return pathToUtf8(a.path().filename()) < pathToUtf8(b.path().filename());
    });
    return items;
}

Result<void> walk(const fs::path& dir, const std::string& prefix, std::vector<FileEntry>& out) {
    auto items = listSorted(dir);
    if (!items) return std::unexpected(items.error());
    for (const auto& item : *items) {
        const std::string name = pathToUtf8(item.path().filename());
        const std::string rel = prefix.empty() ? name : prefix + "/" + name;
        std::error_code ec;
        // Links are not followed into folders: a link to a parent would never end.
        const auto status = item.symlink_status(ec);
        if (ec) return walkError("lstat", item.path(), ec);
        if (fs::is_directory(status)) {
            if (auto r = walk(item.path(), rel, out); !r) return r;
            continue;
        }
        if (skippedFromRelease(rel)) continue;
        auto hashed = hashFile(item.path());
        if (!hashed) return std::unexpected(hashed.error());
        out.push_back({.path = rel, .size = hashed->size, .sha256 = hashed->sha256});
    }
    return {};
}
}  // namespace

bool skippedFromRelease(std::string_view rel) {
    const auto slash = rel.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rel : rel.substr(slash + 1);
    return name.starts_with('.') || rel == "config.json";
}

Result<std::vector<FileEntry>> collectRelease(const fs::path& folder) {
    std::vector<FileEntry> entries;
    if (auto r = walk(folder, "", entries); !r) return std::unexpected(r.error());
    sortByPath(entries);
    return entries;
}

void sortByPath(std::vector<FileEntry>& entries) {
    // std::string compares as unsigned bytes, which is the order wanted.
    std::sort(entries.begin(), entries.end(),
              [](const FileEntry& a, const FileEntry& b) { return a.path < b.path; });
}

std::string releaseVersion(const std::tm& t, const std::vector<FileEntry>& entries) {
    Sha256 hash;
    for (const auto& e : entries) {
        hash.update(e.path);
        hash.update(e.sha256);
    }
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d.%02d.%02d-%02d%02d-", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min);
    return stamp + hash.hexDigest().substr(0, 6);
}

std::tm localTimeNow() {
    // std::localtime shares one result buffer; nobody else in the process uses it.
    static std::mutex lock;
    const std::time_t now = std::time(nullptr);
    std::lock_guard g(lock);
    const std::tm* t = std::localtime(&now);
    return t ? *t : std::tm{};
}

Manifest buildManifest(const std::tm& localTime, std::vector<FileEntry> entries) {
    Manifest m;
    m.version = releaseVersion(localTime, entries);
    for (const auto& e : entries) m.total += e.size;
    m.files = std::move(entries);
    return m;
}
