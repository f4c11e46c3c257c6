/*
 * Maps request paths to handlers: the built-in files under "/", a few small answers, and the
 * routes that the install, auth, self-update and publish groups add themselves. The handlers made
 * here hold app and files by reference, so both must outlive the returned router.
 */
#include "host/routes.h"

#include "auth/done_page.h"
#include "host/answers.h"
#include "host/guard.h"
#include "auth/routes.h"
#include "install/routes.h"
#include "install/state_report.h"
#include "publish/routes.h"
#include "selfupdate/routes.h"

void serveFiles(const StaticFiles& files, const Request& req, Response& res) {
    if (req.path == "/auth/done") {
        res.setHeader("Content-Type", "text/html; charset=utf-8");
        // no-store keeps the page out of caches, and no-referrer keeps its address out of the
        // requests it leads to.
        res.setHeader("Cache-Control", "no-store");
        res.setHeader("Referrer-Policy", "no-referrer");
        res.hasStaticBody = true;
        res.staticBody = authDonePage();
        return;
    }
    // Browsers may keep a copy but must revalidate it before reuse.
    res.setHeader("Cache-Control", "no-cache");
    files.serve(req, res);
}

Router buildRoutes(App& app, const StaticFiles& files) {
    Router r;
    r.add("/", [&files](const Request& req, Response& res) { serveFiles(files, req, res); });
    r.add("/api/state", [&app](const Request& req, Response& res) { apiState(app, req, res); });
    // The handler ignores the request, so the config stays as it is.
    r.add("/api/settings", post([](const Request&, Response& res) {
              errorAnswer(res, 403, "Server address is managed by ZAVU and cannot be changed");
          }));
    r.add("/__alive", [&app](const Request&, Response& res) {
        app.alive.ping(app.clock.now());
        noContent(res);
    });
    addInstallRoutes(r, app);
    addAuthRoutes(r, app);
    addSelfUpdateRoutes(r, app);
    addPublishRoutes(r, app);
    return r;
}
