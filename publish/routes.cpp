#include "publish/routes.h"

#include "host/guard.h"
#include "publish/launcher_upload.h"
#include "publish/pick.h"
#include "publish/publish.h"

void addPublishRoutes(Router& routes, App& app) {
    routes.add("/api/pick", post([](const Request& req, Response& res) { apiPick(req, res); }));
    routes.add("/api/publish",
               post([&app](const Request& req, Response& res) { apiPublish(app, req, res); }));
    routes.add("/api/publish-launcher", post([&app](const Request& req, Response& res) {
                   apiPublishLauncher(app, req, res);
               }));
}
