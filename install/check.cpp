#include "install/check.h"

#include "install/paths.h"
#include "platform/files.h"
#include "platform/system.h"
#include "run/retry.h"

#include <algorithm>
#include <cstdint>

namespace {
Result<HttpResponse> fetchText(const Transport& http, const HttpRequest& request,
                               std::string& body) {
    body.clear();
    return http(request, collectBody(body, kJSONLimit));
}

// The hash the local manifest gives each path; when a path occurs twice, the
// later entry wins. Paths and hashes sit in one block of text rather than two
// strings per entry. Both manifests are usually in the same order, so the entry
// at the same place is tried first.
class LocalHashes {
public:
    explicit LocalHashes(const std::filesystem::path& installDir) {
        const auto text = readWholeFile(installDir / kLocalManifestName);
        if (!text) return;
        const auto add = [this](FileEntry&& e) {
            items_.push_back({static_cast<std::uint32_t>(block_.size()),
                              static_cast<std::uint32_t>(e.path.size()),
                              static_cast<std::uint32_t>(e.sha256.size())});
            block_ += e.path;
            block_ += e.sha256;
        };
        const auto restart = [this] {
            items_.clear();
            block_.clear();
        };
        if (!visitManifest(*text, add, restart)) {
            restart();
            return;
        }
        block_.shrink_to_fit();
        order_.resize(items_.size());
        for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
        std::stable_sort(order_.begin(), order_.end(),
                         [&](std::uint32_t a, std::uint32_t b) { return path(a) < path(b); });
        for (std::size_t i = 0; i + 1 < order_.size(); ++i)
            if (path(order_[i]) == path(order_[i + 1])) unique_ = false;
    }

    std::optional<std::string_view> find(std::size_t position, std::string_view p) const {
        if (unique_ && position < items_.size() && path(position) == p) return sha(position);
        // The last of equal paths: stable sorting keeps them in manifest order.
        const auto it =
            std::upper_bound(order_.begin(), order_.end(), p,
                             [&](std::string_view q, std::uint32_t i) { return q < path(i); });
        if (it == order_.begin() || path(*(it - 1)) != p) return std::nullopt;
        return sha(*(it - 1));
    }

private:
    struct Item {
        std::uint32_t offset, pathLength, shaLength;
    };
    std::string_view path(std::size_t i) const {
        return std::string_view(block_).substr(items_[i].offset, items_[i].pathLength);
    }
    std::string_view sha(std::size_t i) const {
        return std::string_view(block_).substr(items_[i].offset + items_[i].pathLength,
                                               items_[i].shaLength);
    }

    std::string block_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> order_;
    bool unique_ = true;
};

bool current(const FolderFiles& folder, const FileEntry& entry,
             std::optional<std::string_view> localHash) {
    if (!localHash || *localHash != entry.sha256) return false;
    const auto relative = gamePath(entry.path);
    if (!relative) return false;
    const auto size = folder.size(*relative);
    return size && *size == entry.size;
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
    for (std::size_t i = 0; i < manifest.files->size(); ++i) {
        const FileEntry& entry = (*manifest.files)[i];
        if (current(folder, entry, hashes.find(i, entry.path))) continue;
        out.entries.push_back(entry);
        out.bytes += entry.size;
    }
    return out;
}

namespace {
Result<NeededFiles> fetchAndRecord(Installer& in, std::optional<Manifest>* copy) {
    auto text = getJSON(in.manifests, in.clock, in.serverUrl + "/game/manifest.json");
    if (!text) return failWith(kNoUpdateServer, text.error());
    auto manifest = parseManifest(*text);
    text = std::string();  // no longer needed while the folder is looked at
    if (!manifest) return failWith(kNoUpdateServer, manifest.error());
    NeededFiles need = needed(in.installDir, *manifest);
    if (copy) copy->emplace(*manifest);
    in.state.withRelease([&](Progress& p, std::optional<Manifest>& currentManifest) {
        currentManifest = std::move(*manifest);
        p.version = currentManifest->version;
        p.need = need.bytes;
        p.needN = static_cast<std::int64_t>(need.entries.size());
        p.checked = true;
    });
    return need;
}
}  // namespace

Result<void> check(Installer& in) {
    auto need = fetchAndRecord(in, nullptr);
    if (!need) return std::unexpected(need.error());
    return {};
}

Result<CheckedRelease> checkRelease(Installer& in) {
    std::optional<Manifest> release;
    auto need = fetchAndRecord(in, &release);
    if (!need) return std::unexpected(need.error());
    return CheckedRelease{std::move(*release), std::move(*need)};
}

void runCheck(Installer& in) {
    const auto mark = in.state.run().beginCheck();
    if (!mark) return;
    auto result = check(in);
    // A big release's texts and lists are gone again; so should their pages be.
    releaseFreedMemory();
    in.state.run().endCheck(*mark, std::move(result));
}
