#include "publish/publish.h"

#include "localapi/answers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "publish/files.h"
#include "publish/release.h"
#include "publish/requests.h"
#include "run/task.h"

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kReplyLimit = 2048;
constexpr std::size_t kBodyLimit = 8192;

fs::path onDisk(const fs::path& folder, const std::string& manifestPath) {
    // pathFromUtf8 keeps "/" as it is, which both systems take as a separator.
    return folder / pathFromUtf8(manifestPath);
}

HttpRequest authorized(const PublishJob& job, std::string method, const std::string& path,
                       std::string contentType) {
    return {.method = std::move(method),
            .url = job.serverUrl + path,
            .headers = {{"Authorization", "Bearer " + job.token},
                        {"Content-Type", std::move(contentType)}},
            .timeout = job.timeout};
}

bool serverHas(const PublishJob& job, const Transport& http, const FileEntry& entry) {
    auto res = http({.method = "HEAD",
                     .url = job.serverUrl + "/game/blob/" + entry.sha256,
                     .timeout = job.timeout},
                    [](int, std::string_view) -> Result<Flow> { return Flow::more; });
    return res && res->status == 200;
}

Result<void> upload(const PublishJob& job, const Transport& http, const FileEntry& entry) {
    HttpRequest req =
        authorized(job, "PUT", "/api/admin/blob/" + entry.sha256, "application/octet-stream");
    BodySource source = TRY(fileBody(onDisk(job.folder, entry.path), entry.size, entry.sha256));
    req.source = std::move(source);
    std::string reply;
    const HttpResponse res = TRY(http(req, collectBody(reply, kReplyLimit)));
    if (res.status != 200) return fail("העלאת " + entry.path + " נכשלה: " + reply);
    return {};
}

Result<void> postManifest(const PublishJob& job, const Transport& http, const Manifest& manifest) {
    const Json doc = TRY(decodeJSON(encodeManifest(manifest)));
    HttpRequest req = authorized(job, "POST", "/api/admin/release", "application/json");
    req.body = encodeJSON(Json{{"manifest", doc}});
    std::string reply;
    const HttpResponse res = TRY(http(req, collectBody(reply, kReplyLimit)));
    if (res.status != 200) return fail("פרסום נכשל: " + reply);
    return {};
}

bool isFile(const fs::path& p) {
    const auto kind = targetKind(p);
    return kind && *kind == EntryKind::file;
}

}  // namespace

bool isReleaseFolder(const fs::path& folder) {
    return isFile(folder / "Game.exe") && isFile(folder / "web" / "index.html");
}

Result<void> publish(const PublishJob& job, const Transport& http, RunRecord& run) {
    std::vector<FileEntry> entries = TRY(collectRelease(job.folder));
    const Manifest manifest = TRY(buildManifest(localTimeNow(), entries));
    run.update([&](Progress& p) { p.total = manifest.total; });
    std::int64_t handled = 0;
    for (const FileEntry& entry : *manifest.files) {
        run.update([&](Progress& p) { p.file = entry.path; });
        if (!serverHas(job, http, entry)) TRY(upload(job, http, entry));
        handled += entry.size;
        run.update([&](Progress& p) { p.done = handled; });
    }
    return postManifest(job, http, manifest);
}

void apiPublish(PublishContext& ctx, const Request& req, Response& res) {
    auto request = decodePublishRequest(req.readBody(kBodyLimit));
    if (!request) return errorAnswer(res, 400, "bad request");
    const fs::path folder = pathFromUtf8(request->dir);
    if (!isReleaseFolder(folder))
        return errorAnswer(res, 400, "בתיקייה צריכים להיות Game.exe ותיקיית web");
    if (!ctx.run.beginPublish()) return errorAnswer(res, 409, "busy");
    // Taken before the task runs, so the answer shows the publish it started.
    const Json report = ctx.stateReport();
    const PublishJob job{.serverUrl = ctx.serverUrl, .folder = folder, .token = request->token};
    const bool started = startTask(
        ctx.run, [job, &ctx] { return publish(job, ctx.http, ctx.run); },
        [](Progress& p) { p.note = "הגרסה פורסמה"; });
    writeJSON(res, started ? report : ctx.stateReport());
}
