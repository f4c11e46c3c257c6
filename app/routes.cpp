#include "app/routes.h"

#include "auth/api.h"
#include "auth/done_page.h"
#include "install/api.h"
#include "install/diagnostics.h"
#include "install/maintenance.h"
#include "install/repair.h"
#include "install/state_report.h"
#include "localapi/answers.h"
#include "localapi/guard.h"
#include "localapi/page_policy.h"
#include "publish/launcher_upload.h"
#include "publish/pick.h"
#include "publish/publish.h"
#include "selfupdate/api.h"

void serveFiles(const StaticFiles& files, const std::string& serverUrl, const Request& req,
                Response& res) {
    if (req.path == "/auth/done") {
        // No other page may frame the page that hands over the token.
        setProtectionHeaders(res, pagePolicy(serverUrl, inlineHashes(authDonePage())));
        if (!doneNavigationAllowed(req, serverUrl)) return errorAnswer(res, 403, "forbidden");
        res.setHeader("Content-Type", "text/html; charset=utf-8");
        res.setHeader("Cache-Control", "no-store");
        res.hasStaticBody = true;
        res.staticBody = authDonePage();
        return;
    }
    res.setHeader("Cache-Control", "no-cache");
    files.serve(req, res);
}

namespace {
// A POST-only route to a subsystem handler over its context.
template <class Context>
void postRoute(Router& r, const char* path, Context& ctx,
               void (*handler)(Context&, const Request&, Response&)) {
    r.add(path,
          post([&ctx, handler](const Request& req, Response& res) { handler(ctx, req, res); }));
}
}  // namespace

Router buildRoutes(App& app, Contexts& ctx, const StaticFiles& files) {
    Router r;
    r.add("/", [&files, &app](const Request& req, Response& res) {
        serveFiles(files, app.config.serverUrl, req, res);
    });
    r.add("/api/state",
          [&ctx](const Request& req, Response& res) { apiState(ctx.install, req, res); });
    r.add("/api/settings", post([](const Request&, Response& res) {
              errorAnswer(res, 403, "Server address is managed by ZAVU and cannot be changed");
          }));
    r.add("/__alive", [&app](const Request&, Response& res) {
        app.alive.ping(app.clock.now());
        noContent(res);
    });
    postRoute(r, "/api/check", ctx.install, apiCheck);
    postRoute(r, "/api/update", ctx.install, apiUpdate);
    postRoute(r, "/api/pause", ctx.install, apiPause);
    postRoute(r, "/api/limit", ctx.install, apiLimit);
    postRoute(r, "/api/repair", ctx.install, apiRepair);
    postRoute(r, "/api/diagnostics", ctx.install, apiDiagnostics);
    postRoute(r, "/api/play", ctx.install, apiPlay);
    postRoute(r, "/api/uninstall", ctx.install, apiUninstall);
    postRoute(r, "/api/open-folder", ctx.install, apiOpenFolder);
    postRoute(r, "/api/login", ctx.auth, apiLogin);
    postRoute(r, "/api/auth-token", ctx.auth, apiAuthToken);
    postRoute(r, "/api/auth-poll", ctx.auth, apiAuthPoll);
    postRoute(r, "/api/launcher-check", ctx.selfUpdate, apiLauncherCheck);
    postRoute(r, "/api/self-update", ctx.selfUpdate, apiSelfUpdate);
    r.add("/api/pick", post([](const Request& req, Response& res) { apiPick(req, res); }));
    postRoute(r, "/api/publish", ctx.publish, apiPublish);
    postRoute(r, "/api/publish-launcher", ctx.publish, apiPublishLauncher);
    return r;
}
