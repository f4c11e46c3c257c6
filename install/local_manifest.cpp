#include "install/local_manifest.h"

#include "install/paths.h"
#include "install/placement_record.h"
#include "platform/files.h"

#include <atomic>
#include <mutex>
#include <string_view>
#include <unordered_set>

namespace {
// Bumped after every write of this process, so that its own writes are seen
// even where the system's times are too coarse to tell two versions apart.
std::atomic<unsigned long> writes{0};

struct CachedVersion {
    std::filesystem::path dir;
    FileStamp stamp;
    unsigned long writes = 0;
    std::optional<std::string> version;
};

std::mutex cacheLock;
std::optional<CachedVersion> cache;
}  // namespace

std::optional<std::string> localManifestVersion(const std::filesystem::path& installDir) {
    const unsigned long seen = writes.load();
    const auto file = installDir / kLocalManifestName;
    const auto stamp = fileStamp(file);
    if (!stamp) return std::nullopt;
    {
        std::lock_guard g(cacheLock);
        if (cache && cache->dir == installDir && cache->stamp == *stamp && cache->writes == seen)
            return cache->version;
    }
    // Read after the stamp: a change in between only makes the next call read again.
    std::optional<std::string> version;
    if (const auto text = readWholeFile(file))
        if (auto m = parseManifest(*text, ManifestParts::versionOnly))
            version = std::move(m->version);
    // A stamp not yet settled may belong to the next version too.
    if (!stamp->settled) return version;
    std::lock_guard g(cacheLock);
    cache = CachedVersion{installDir, *stamp, seen, version};
    return version;
}

void removeStaleManifestWrites(const std::filesystem::path& installDir) {
    auto entries = listDirectory(installDir);
    if (!entries) return;
    for (const DirEntry& e : *entries) {
        if (e.kind == EntryKind::directory ||
            durableTargetOf(e.name) != std::filesystem::path(kLocalManifestName))
            continue;
        if (durableWriterOf(e.name) != currentProcessId())
            (void)removeEntry(installDir / e.name, e.kind);
    }
}

Result<void> writeLocalManifest(const std::filesystem::path& installDir, const Manifest& manifest) {
    auto written = writeFileDurably(installDir / kLocalManifestName, encodeManifest(manifest),
                                    FileAccess::shared);
    ++writes;
    return written;
}

namespace {
// The local manifest's entries with the placement record laid over them: a
// recorded path replaces the manifest's entry for it.
FileList withPlacements(const FileList& files, const FileList& placed) {
    std::unordered_set<std::string_view> recorded;
    for (std::size_t i = 0; i < placed.size(); ++i) recorded.insert(placed.path(i));
    FileList out;
    out.reserve(files.size() + placed.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!recorded.contains(files.path(i))) out.addFrom(files, i);
    for (std::size_t i = 0; i < placed.size(); ++i) out.addFrom(placed, i);
    return out;
}

// Rewrites the local manifest, with the placement record laid over it, without
// the entries `drop` names; the record's lines then live in the manifest. With
// no manifest the record stays the only one, less those entries. Nothing is
// written when there is no record and nothing is dropped.
template <class Drop>
Result<void> withdrawWhere(const std::filesystem::path& installDir, Drop drop) {
    auto local = localManifest(installDir);
    const FileList placed = placementRecord(installDir);
    const bool hasRecord = pathExists(installDir / kPlacementRecordName);
    if ((!local || !local->files) && !hasRecord) return {};
    std::int64_t total = 0;
    const auto keep = [&](const FileList& files) {
        FileList kept;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (drop(files.path(i))) continue;
            kept.addFrom(files, i);
            total += files.fileSize(i);
        }
        return kept;
    };
    if (!local || !local->files) return rewritePlacementRecord(installDir, keep(placed));
    const FileList files = withPlacements(*local->files, placed);
    FileList kept = keep(files);
    if (!hasRecord && kept.size() == files.size()) return {};
    local->files = std::move(kept);
    local->total = total;
    // The manifest reaches the disk before the record goes.
    TRY(writeLocalManifest(installDir, *local));
    return hasRecord ? removeFile(installDir / kPlacementRecordName) : Result<void>{};
}

// Whether the game path `path` is one of `names` (keys of nameKey).
bool named(const std::unordered_set<std::string>& names, std::string_view path) {
    const auto relative = gamePath(path);
    return relative && names.contains(nameKey(*relative));
}
}  // namespace

Result<void> withdrawEntries(const std::filesystem::path& installDir, const FileList& needed,
                             const PartialNames& partials) {
    if (needed.empty()) return {};
    std::unordered_set<std::string> written;
    for (const FileEntry& f : needed)
        if (auto relative = gamePath(f.path)) {
            written.insert(nameKey(*relative));
            written.insert(nameKey(partials.of(*relative)));
        }
    return withdrawWhere(installDir, [&](std::string_view path) { return named(written, path); });
}

Result<void> withdrawUnlisted(const std::filesystem::path& installDir, const Manifest& release) {
    std::unordered_set<std::string> listed;
    if (release.files)
        for (const FileEntry& f : *release.files)
            if (auto relative = gamePath(f.path)) listed.insert(nameKey(*relative));
    return withdrawWhere(installDir, [&](std::string_view path) { return !named(listed, path); });
}
