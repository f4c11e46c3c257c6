#include "selfupdate/release.h"

#include "host/app.h"
#include "host/json.h"
#include "platform/http_client.h"
#include "selfupdate/outdated.h"
#include "selfupdate/version.h"

#include <chrono>
#include <thread>

namespace {
constexpr std::size_t kBodyLimit = 65536;
constexpr std::size_t kDigestLength = 64;
}  // namespace

Result<std::string> fetchOk(HttpClient& client, const HttpRequest& request, std::size_t limit) {
    std::string body;
    const auto res = client.send(request, [&](int status, std::string_view chunk) {
        if (status != 200) return false;
        const std::size_t room = limit - body.size();
        body.append(chunk.substr(0, room));
        return chunk.size() <= room;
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
    const auto object = decodeJSON(body);
    if (!object) return std::unexpected(object.error());
    if (!object->is_object() && !object->is_null())
        return fail("json: cannot unmarshal " + std::string(object->type_name()) +
                    " into LauncherRelease");
    LauncherRelease r;
    const std::pair<const char*, std::string*> fields[] = {{"version", &r.version},
                                                           {"zipSha256", &r.zipSha256},
                                                           {"exeSha256", &r.exeSha256},
                                                           {"notes", &r.notes}};
    for (auto [name, field] : fields) {
        auto text = textMember(*object, name);
        if (!text) return std::unexpected(text.error());
        *field = std::move(*text);
    }
    if (r.version.empty() || r.zipSha256.size() != kDigestLength ||
        r.exeSha256.size() != kDigestLength)
        return fail("bad launcher release info");
    return r;
}

Result<LauncherRelease> fetchLauncherRelease(const std::string& serverUrl) {
    const auto unixSeconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch());
    HttpClient client;
    const auto body = fetchOk(
        client,
        {.url = serverUrl + "/launcher/version.json?t=" + std::to_string(unixSeconds.count()),
         .timeout = std::chrono::seconds(15)},
        kBodyLimit);
    if (!body) return std::unexpected(body.error());
    return decodeLauncherRelease(*body);
}

void storeLauncherRelease(App& app, LauncherRelease release) {
    std::lock_guard g(app.launcher.lock);
    app.launcher.release = std::move(release);
}

void startLauncherReleaseFetch(App& app) {
    std::thread([&app] {
        // A failure leaves the launcher counting as up to date; the page asks again later.
        if (auto release = fetchLauncherRelease(app.config.serverUrl))
            storeLauncherRelease(app, std::move(*release));
    }).detach();
}

bool launcherOutdated(App& app) {
    std::optional<std::string> stored;
    {
        std::lock_guard g(app.launcher.lock);
        if (app.launcher.release) stored = app.launcher.release->version;
    }
    return stored && newerVersion(*stored, app.config.version);
}
