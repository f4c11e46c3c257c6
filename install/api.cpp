#include "install/api.h"

#include "install/check.h"
#include "install/download.h"
#include "install/game.h"
#include "install/state_report.h"
#include "localapi/answers.h"

void apiCheck(InstallContext& ctx, const Request&, Response& res) {
    runCheck(ctx.installer);
    writeJSON(res, stateReport(ctx));
}

void apiUpdate(InstallContext& ctx, const Request&, Response& res) {
    if (gameRunning(ctx.installer)) return errorAnswer(res, 409, kGameRunning);
    startDownload(ctx.installer);
    writeJSON(res, stateReport(ctx));
}
