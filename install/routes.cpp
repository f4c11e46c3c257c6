#include "install/routes.h"

#include "host/answers.h"
#include "host/guard.h"
#include "install/check.h"
#include "install/download.h"
#include "install/maintenance.h"
#include "install/state_report.h"

namespace {
void apiCheck(App& app, const Request&, Response& res) {
    auto in = installerFor(app);
    runCheck(in);
    writeJSON(res, stateReport(app));
}

void apiUpdate(App& app, const Request&, Response& res) {
    startDownload(installerFor(app));
    writeJSON(res, stateReport(app));
}
}  // namespace

void addInstallRoutes(Router& routes, App& app) {
    const auto route = [&](const char* path, void (*handler)(App&, const Request&, Response&)) {
        routes.add(path, post([&app, handler](const Request& req, Response& res) { handler(app, req, res); }));
    };
    route("/api/check", apiCheck);
    route("/api/update", apiUpdate);
    route("/api/play", apiPlay);
    route("/api/uninstall", apiUninstall);
    route("/api/open-folder", apiOpenFolder);
}
