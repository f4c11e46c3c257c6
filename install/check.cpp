#include "install/check.h"

#include "install/download.h"
#include "install/paths.h"
#include "install/placement_record.h"
#include "platform/disk.h"
#include "platform/files.h"
#include "platform/sha256.h"
#include "platform/system.h"
#include "run/retry.h"

#include <algorithm>
#include <cstdint>

namespace {
Result<HttpResponse> fetchText(const Transport& http, const HttpRequest& request,
                               std::string& body) {
    body.clear();
    // Room for the largest document at once: pages never written cost nothing,
    // and a big manifest is never copied while it grows.
    body.reserve(kJSONLimit);
    return http(request, collectBody(body, kJSONLimit));
}

// The hash the local manifest gives each path; when a path occurs twice, the
// later entry wins. Both manifests are usually in the same order, so the entry
// at the same place is tried first.
class LocalHashes {
public:
    explicit LocalHashes(const std::filesystem::path& installDir) {
        auto local = localManifest(installDir);
        if (local && local->files) files_ = std::move(*local->files);
        // What an unfinished run placed counts too; later entries win.
        const FileList placed = placementRecord(installDir);
        for (std::size_t i = 0; i < placed.size(); ++i) files_.addFrom(placed, i);
        if (files_.empty()) return;
        order_.resize(files_.size());
        for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
            return files_.path(a) < files_.path(b);
        });
        for (std::size_t i = 0; i + 1 < order_.size(); ++i)
            if (files_.path(order_[i]) == files_.path(order_[i + 1])) unique_ = false;
    }

    // Entry i of `release` has the hash that the local manifest names for its path.
    bool sameHash(const FileList& release, std::size_t i) const {
        const std::string_view p = release.path(i);
        if (unique_ && i < files_.size() && files_.path(i) == p)
            return files_.sameHash(i, release, i);
        // The last of equal paths: stable sorting keeps them in manifest order.
        const auto it = std::upper_bound(
            order_.begin(), order_.end(), p,
            [&](std::string_view q, std::uint32_t j) { return q < files_.path(j); });
        if (it == order_.begin() || files_.path(*(it - 1)) != p) return false;
        return files_.sameHash(*(it - 1), release, i);
    }

    // The release's entries in path order, when it names the same paths in the
    // same order as the local manifest (the usual case); else none.
    const std::vector<std::uint32_t>* pathOrder(const FileList& release) const {
        if (release.size() != files_.size()) return nullptr;
        for (std::size_t i = 0; i < files_.size(); ++i)
            if (release.path(i) != files_.path(i)) return nullptr;
        return &order_;
    }

private:
    FileList files_;
    std::vector<std::uint32_t> order_;
    bool unique_ = true;
};

bool current(const FolderFiles& folder, const FileList& release, std::size_t i,
             const LocalHashes& hashes) {
    if (!hashes.sameHash(release, i)) return false;
    const auto relative = gamePath(release.path(i));
    if (!relative) return false;
    const auto size = folder.size(*relative);
    return size && *size == release.fileSize(i);
}
}  // namespace

Result<std::string> getJSON(const Transport& http, Clock& clock, const std::string& url) {
    const HttpRequest request{.url = url, .timeout = kJSONTimeout};
    const auto pause = [](int attempt) { return std::chrono::seconds(attempt); };
    return retry(clock, {.last = kJSONAttempts}, pause, [&](int) -> Attempt<std::string> {
        std::string body;
        auto response = fetchText(http, request, body);
        // A body that breaks off after the status still belongs to that answer.
        const int status = response ? response->status : response.error().status;
        // The body decides, once: a 200 answer is not asked for again.
        if (status == 200 && !response) return {std::unexpected(response.error()), true};
        if (status == 200) return {std::move(body), true};
        if (status == 404) return {fail(kNoRelease), true};
        if (!response && status == 0) return {std::unexpected(response.error())};
        return {fail("HTTP " + std::to_string(status))};
    });
}

NeededFiles needed(const std::filesystem::path& installDir, const Manifest& manifest) {
    const LocalHashes hashes(installDir);
    const FolderFiles folder(installDir);
    NeededFiles out;
    if (!manifest.files) return out;
    const FileList& files = *manifest.files;
    // Files are looked at in path order, folder by folder, as the system finds them fastest.
    std::vector<bool> isCurrent(files.size());
    const auto* order = hashes.pathOrder(files);
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::size_t i = order ? (*order)[k] : k;
        isCurrent[i] = current(folder, files, i, hashes);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (isCurrent[i]) continue;
        out.entries.addFrom(files, i);
        out.bytes += files.fileSize(i);
    }
    return out;
}

namespace {
// The server's manifest. The same text as last time reads as the same
// manifest, so the one recorded is used again instead of a second copy. The
// text is gone before the folder is looked at.
Result<RecordedRelease> fetchManifest(Installer& in) {
    const auto text = getJSON(in.manifests, in.clock, in.serverUrl + "/game/manifest.json");
    if (!text) return failWith(kNoUpdateServer, text.error());
    std::string digest = sha256Hex(*text).value_or("");
    std::shared_ptr<const Manifest> recorded;
    if (!digest.empty())
        in.state.withRelease([&](Progress&, RecordedRelease& current) {
            if (current.textDigest == digest) recorded = current.manifest;
        });
    if (recorded) return RecordedRelease{std::move(recorded), std::move(digest)};
    auto parsed = parseManifest(*text);
    if (!parsed) return failWith(kNoUpdateServer, parsed.error());
    return RecordedRelease{std::make_shared<const Manifest>(std::move(*parsed)), std::move(digest)};
}
}  // namespace

Room roomFor(const std::filesystem::path& installDir, const FileList& needed,
             const PartialNames& partials) {
    const FolderFiles folder(installDir);
    std::int64_t write = 0, freed = 0, largest = 0;
    for (const FileEntry& e : needed) {
        const auto relative = gamePath(e.path);
        if (!relative) continue;
        std::int64_t kept = 0;
        if (e.size >= kResumeSize)
            if (auto part = folder.size(partials.of(*relative)); part && *part <= e.size)
                kept = *part;
        write += e.size - kept;
        largest = std::max(largest, e.size - kept);
        if (auto old = folder.size(*relative)) freed += *old;
    }
    const std::int64_t held = std::min({write, freed, kHeldBytes + largest});
    return Room{.need = std::max<std::int64_t>(write - freed, 0) + held,
                .free = freeDiskSpace(installDir)};
}

Result<CheckedRelease> checkRelease(Installer& in) {
    RecordedRelease fetched = TRY(fetchManifest(in));
    const std::shared_ptr<const Manifest> release = fetched.manifest;
    NeededFiles need = needed(in.installDir, *release);
    PartialNames partials(*release, need.entries);
    const Room room = roomFor(in.installDir, need.entries, partials);
    in.state.withRelease([&](Progress& p, RecordedRelease& current) {
        current = std::move(fetched);
        p.version = release->version;
        p.need = need.bytes;
        p.needN = static_cast<std::int64_t>(need.entries.size());
        p.checked = true;
        p.diskNeed = room.need;
        p.diskFree = room.free.value_or(-1);
    });
    return CheckedRelease{release, std::move(need), std::move(partials), room};
}

Result<void> check(Installer& in) {
    auto checked = checkRelease(in);
    if (!checked) return std::unexpected(checked.error());
    return {};
}

void runCheck(Installer& in) {
    const auto mark = in.state.run().beginCheck();
    if (!mark) return;
    auto result = check(in);
    // A big release's texts and lists are gone again; so should their pages be.
    releaseFreedMemory();
    in.state.run().endCheck(*mark, result);
}
