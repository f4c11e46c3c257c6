#include "selfupdate/release.h"

#include "localapi/json.h"
#include "run/task.h"
#include "selfupdate/context.h"
#include "selfupdate/version.h"

#include <chrono>

namespace {
constexpr std::size_t kBodyLimit = 65536;
constexpr std::size_t kDigestLength = 64;
}  // namespace

Result<std::string> fetchOk(const Transport& http, const HttpRequest& request, std::size_t limit) {
    std::string body;
    const BodySink collect = collectBody(body, limit);
    const auto res = http(request, [&](int status, std::string_view chunk) -> Result<Flow> {
        if (status != 200) return Flow::stop;
        return collect(status, chunk);
    });
    if (!res) {
        // A body that broke off after a status other than 200 is still that status.
        const int status = res.error().status;
        if (status != 0 && status != 200) return fail("HTTP " + std::to_string(status));
        return std::unexpected(res.error());
    }
    if (res->status != 200) return fail("HTTP " + std::to_string(res->status));
    return body;
}

Result<LauncherRelease> decodeLauncherRelease(std::string_view body) {
    const Json object = TRY(decodeObject(body, "LauncherRelease"));
    LauncherRelease r;
    const std::pair<const char*, std::string*> fields[] = {{"version", &r.version},
                                                           {"zipSha256", &r.zipSha256},
                                                           {"exeSha256", &r.exeSha256},
                                                           {"notes", &r.notes}};
    for (auto [name, field] : fields) {
        std::string text = TRY(textMember(object, name));
        *field = std::move(text);
    }
    if (r.version.empty() || r.zipSha256.size() != kDigestLength ||
        r.exeSha256.size() != kDigestLength)
        return fail("bad launcher release info");
    return r;
}

Result<LauncherRelease> fetchLauncherRelease(const Transport& http, const std::string& serverUrl) {
    const auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const std::string body = TRY(fetchOk(
        http,
        {.url = serverUrl + "/launcher/version.json?t=" + std::to_string(unixSeconds.count()),
         .timeout = std::chrono::seconds(15)},
        kBodyLimit));
    return decodeLauncherRelease(body);
}

void storeLauncherRelease(LauncherStore& store, LauncherRelease release) {
    std::lock_guard g(store.lock);
    store.release = std::move(release);
}

void startLauncherReleaseFetch(SelfUpdateContext& ctx) {
    // Not started, or failed: the launcher counts as up to date; the page asks again later.
    (void)startDetached([&ctx] {
        if (auto release = fetchLauncherRelease(ctx.http, ctx.serverUrl))
            storeLauncherRelease(ctx.store, std::move(*release));
    });
}

bool launcherOutdated(LauncherStore& store, const std::string& version) {
    std::optional<std::string> stored;
    {
        std::lock_guard g(store.lock);
        if (store.release) stored = store.release->version;
    }
    return stored && newerVersion(*stored, version);
}
