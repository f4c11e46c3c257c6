#include "install/check.h"

#include "install/paths.h"
#include "platform/files.h"
#include "run/retry.h"

#include <unordered_map>

namespace {
Result<HttpResponse> fetchText(const Transport& http, const HttpRequest& request, std::string& body) {
    body.clear();
    return http(request, collectBody(body, kJSONLimit));
}

bool current(const std::filesystem::path& installDir, const FileEntry& entry,
             const std::unordered_map<std::string, std::string>& localHashes) {
    const auto relative = gamePath(entry.path);
    if (!relative) return false;
    const auto size = fileSize(installDir / *relative);
    if (!size || *size != entry.size) return false;
    const auto it = localHashes.find(entry.path);
    return it != localHashes.end() && it->second == entry.sha256;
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
    std::unordered_map<std::string, std::string> localHashes;
    if (auto local = localManifest(installDir); local && local->files)
        for (auto& f : *local->files) localHashes[f.path] = std::move(f.sha256);
    NeededFiles out;
    if (!manifest.files) return out;
    for (const FileEntry& entry : *manifest.files) {
        if (current(installDir, entry, localHashes)) continue;
        out.entries.push_back(entry);
        out.bytes += entry.size;
    }
    return out;
}

Result<void> check(Installer& in) {
    auto text = getJSON(in.manifests, in.clock, in.serverUrl + "/game/manifest.json");
    if (!text) return failWith(kNoUpdateServer, text.error());
    auto manifest = parseManifest(*text);
    if (!manifest) return failWith(kNoUpdateServer, manifest.error());
    const NeededFiles need = needed(in.installDir, *manifest);
    in.state.withRelease([&](Progress& p, std::optional<Manifest>& currentManifest) {
        currentManifest = std::move(*manifest);
        p.version = currentManifest->version;
        p.need = need.bytes;
        p.needN = static_cast<std::int64_t>(need.entries.size());
        p.checked = true;
    });
    return {};
}

void runCheck(Installer& in) {
    const auto mark = in.state.run().beginCheck();
    if (!mark) return;
    in.state.run().endCheck(*mark, check(in));
}
