#include "publish/launcher_upload.h"

#include "localapi/answers.h"
#include "platform/files.h"
#include "platform/http_client.h"
#include "platform/paths.h"
#include "publish/files.h"
#include "publish/requests.h"

#include <chrono>

namespace {
constexpr std::size_t kBodyLimit = 8192;
constexpr std::size_t kReplyLimit = 2048;
constexpr const char* kNotZip = "צריך לבחור קובץ zip";
}  // namespace

void apiPublishLauncher(PublishContext& ctx, const Request& req, Response& res) {
    auto request = decodeLauncherUploadRequest(req.readBody(kBodyLimit));
    if (!request) return errorAnswer(res, 400, "bad request");
    const auto file = pathFromUtf8(request->file);
    auto start = fileStart(file, 2);
    if (!start || *start != "PK") return errorAnswer(res, 400, kNotZip);
    const auto size = fileSize(file);
    if (!size) return errorAnswer(res, 400, kNotZip);
    // Streamed from disk: a package is never held whole in memory.
    auto source = fileBody(file, *size);
    if (!source) return errorAnswer(res, 400, kNotZip);

    std::string reply;
    auto answer = ctx.http({.method = "PUT",
                            .url = ctx.serverUrl + "/api/admin/launcher",
                            .headers = {{"Authorization", "Bearer " + request->token},
                                        {"Content-Type", "application/zip"}},
                            .source = std::move(*source),
                            .timeout = std::chrono::seconds(600)},
                           collectBody(reply, kReplyLimit));
    if (!answer) return errorAnswer(res, 502, answer.error().message);
    if (answer->status != 200) return errorAnswer(res, answer->status, reply);
    writeJSON(res, Json{{"ok", true}, {"size", *size}});
}
