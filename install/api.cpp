/*
 * Turns local requests into calls on the installer and its run state. A check or update that finds
 * a run busy still gets the state report, not an error.
 */
#include "install/api.h"

#include "install/check.h"
#include "install/download.h"
#include "install/game.h"
#include "install/state_report.h"
#include "localapi/answers.h"
#include "localapi/json.h"

#include <cstddef>

namespace {
constexpr std::size_t kLimitBodyLimit = 1024;
}  // namespace

void apiCheck(InstallContext& ctx, const Request&, Response& res) {
    // Runs to its end here, retries and their pauses included, so the answer can take a while.
    runCheck(ctx.installer);
    writeJSON(res, stateReport(ctx));
}

void apiUpdate(InstallContext& ctx, const Request&, Response& res) {
    if (gameRunning(ctx.installer)) return errorAnswer(res, 409, kGameRunning);
    startDownload(ctx.installer);
    writeJSON(res, stateReport(ctx));
}

void apiPause(InstallContext& ctx, const Request&, Response& res) {
    ctx.installer.state.run().requestPause();
    writeJSON(res, stateReport(ctx));
}

void apiLimit(InstallContext& ctx, const Request& req, Response& res) {
    // One byte over the limit: a body of 1024 bytes passes, while 1025 show that it is too long.
    const std::string body = req.readBody(kLimitBodyLimit + 1);
    if (body.size() > kLimitBodyLimit) return errorAnswer(res, 400, "bad request");
    const auto doc = decodeObject(body);
    if (!doc) return errorAnswer(res, 400, "bad request");
    const auto rate = integerMember(*doc, "bytesPerSecond");
    // Refused before the limit is set, so a bad request leaves the earlier rate in force.
    if (!rate || *rate < 0) return errorAnswer(res, 400, "bad request");
    ctx.installer.state.limit().set(*rate);
    noContent(res);
}
