#include "install/api.h"

#include "install/check.h"
#include "install/download.h"
#include "install/state_report.h"
#include "localapi/answers.h"

void apiCheck(InstallContext& ctx, const Request&, Response& res) {
    runCheck(ctx.installer);
    writeJSON(res, stateReport(ctx));
}

void apiUpdate(InstallContext& ctx, const Request&, Response& res) {
    startDownload(ctx.installer);
    writeJSON(res, stateReport(ctx));
}
