#include "publish/publish.h"

#include "host/answers.h"
#include "install/state_report.h"
#include "platform/paths.h"
#include "publish/files.h"
#include "publish/release.h"
#include "publish/requests.h"

#include <exception>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kReplyLimit = 2048;
constexpr std::size_t kBodyLimit = 8192;

fs::path onDisk(const fs::path& folder, const std::string& manifestPath) {
    // pathFromUtf8 keeps "/" as it is, which both systems take as a separator.
    return folder / pathFromUtf8(manifestPath);
}

HttpRequest authorized(const PublishJob& job, std::string method, std::string path,
                       std::string contentType) {
    return {.method = std::move(method),
            .url = job.serverUrl + path,
            .headers = {{"Authorization", "Bearer " + job.token},
                        {"Content-Type", std::move(contentType)}},
            .timeout = job.timeout};
}

bool serverHas(const PublishJob& job, HttpClient& client, const FileEntry& entry) {
    auto res = client.send({.method = "HEAD",
                            .url = job.serverUrl + "/game/blob/" + entry.sha256,
                            .timeout = job.timeout},
                           [](int, std::string_view) { return true; });
    return res && res->status == 200;
}

Result<void> upload(const PublishJob& job, HttpClient& client, const FileEntry& entry) {
    auto source = fileBody(onDisk(job.folder, entry.path), entry.size, entry.sha256);
    if (!source) return std::unexpected(source.error());
    HttpRequest req = authorized(job, "PUT", "/api/admin/blob/" + entry.sha256,
                                 "application/octet-stream");
    req.source = std::move(*source);
    std::string reply;
    auto res = client.fetch(req, reply, kReplyLimit);
    if (!res) return std::unexpected(res.error());
    if (res->status != 200) return fail("העלאת " + entry.path + " נכשלה: " + reply);
    return {};
}

Result<void> postManifest(const PublishJob& job, HttpClient& client, const Manifest& manifest) {
    auto doc = decodeJSON(encodeManifest(manifest));
    if (!doc) return std::unexpected(doc.error());
    HttpRequest req = authorized(job, "POST", "/api/admin/release", "application/json");
    req.body = encodeJSON(Json{{"manifest", *doc}});
    std::string reply;
    auto res = client.fetch(req, reply, kReplyLimit);
    if (!res) return std::unexpected(res.error());
    if (res->status != 200) return fail("פרסום נכשל: " + reply);
    return {};
}

bool isFile(const fs::path& p) {
    std::error_code ec;
    const auto s = fs::status(p, ec);
    return !ec && fs::exists(s) && !fs::is_directory(s);
}

Result<void> publishCaught(const PublishJob& job, InstallState& install) {
    // Nothing may escape the detached task: it would end the launcher mid-publish
    // and leave the state "publishing".
    try {
        HttpClient client;
        return publish(job, client, install);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}

void runPublishTask(App& app, PublishJob job) {
    const auto result = publishCaught(job, app.install);
    app.install.update([&](Progress& p, auto&) {
        if (result) {
            p.state = state::done;
            p.note = "הגרסה פורסמה";
        } else {
            p.state = state::error;
            p.error = result.error().message;
        }
    });
}
}  // namespace

bool isReleaseFolder(const fs::path& folder) {
    return isFile(folder / "Game.exe") && isFile(folder / "web" / "index.html");
}

Result<void> publish(const PublishJob& job, HttpClient& client, InstallState& install) {
    auto entries = collectRelease(job.folder);
    if (!entries) return std::unexpected(entries.error());
    const Manifest manifest = buildManifest(localTimeNow(), std::move(*entries));
    install.update([&](Progress& p, auto&) { p.total = manifest.total; });
    std::int64_t handled = 0;
    for (const FileEntry& entry : *manifest.files) {
        install.update([&](Progress& p, auto&) { p.file = entry.path; });
        if (!serverHas(job, client, entry))
            if (auto r = upload(job, client, entry); !r) return r;
        handled += entry.size;
        install.update([&](Progress& p, auto&) { p.done = handled; });
    }
    return postManifest(job, client, manifest);
}

void apiPublish(App& app, const Request& req, Response& res) {
    auto request = decodePublishRequest(req.readBody(kBodyLimit));
    if (!request) return errorAnswer(res, 400, "bad request");
    const fs::path folder = pathFromUtf8(request->dir);
    if (!isReleaseFolder(folder))
        return errorAnswer(res, 400, "בתיקייה צריכים להיות Game.exe ותיקיית web");
    const bool started = app.install.update([](Progress& p, auto&) {
        if (isBusy(p.state)) return false;
        p = Progress{.checked = p.checked};
        p.state = state::publishing;
        return true;
    });
    if (!started) return errorAnswer(res, 409, "busy");
    // Taken before the task runs, so the answer shows the publish it started.
    const Json report = stateReport(app);
    try {
        std::thread(runPublishTask, std::ref(app),
                    PublishJob{.serverUrl = app.config.serverUrl, .folder = folder, .token = request->token})
            .detach();
    } catch (const std::system_error& e) {
        // Left "publishing", the launcher would count as busy for ever.
        app.install.update([&](Progress& p, auto&) {
            p.state = state::error;
            p.error = e.what();
        });
        return writeJSON(res, stateReport(app));
    }
    writeJSON(res, report);
}
