#include "app/startup.h"

#include "app/app.h"
#include "app/build_info.h"
#include "localapi/embedded.h"
#include "localapi/guard.h"
#include "app/port.h"
#include "app/routes.h"
#include "localapi/server.h"
#include "app/window.h"
#include "platform/env.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "selfupdate/cleanup.h"
#include "selfupdate/release.h"

#include <cstdio>
#include <cstdlib>
#include <thread>


namespace {
Config readConfig() {
    Config c;
    c.relaunch = !getEnv("ZAVU_RELAUNCH").empty();
    c.dataRoot = resolveDataRoot(getEnv("KELD_DATA_DIR"), userCacheDir(), tempDir());
    c.installDir = c.dataRoot / "game";
    c.serverUrl = kServerUrl;
    c.version = kLauncherVersion;
    return c;
}

void createInstallDir(const std::filesystem::path& dir) {
    (void)createDirectories(dir);  // later operations report their own errors
}

void runWindowAndLifetime(App& app) {
    if (!app.config.relaunch) {
        auto window = openAppWindow(app.config.localUrl, app.config.dataRoot / "launcher-window",
                                    "1280,780");
        if (window) {
            window->wait();
        } else {
            openDefaultBrowser(app.config.localUrl);
        }
    }
    watchdog(app.clock, app.alive, app.install.run());
}
}  // namespace

int runLauncher() {
    static App app{.config = readConfig(), .clock = systemClock()};
    createInstallDir(app.config.installDir);

    static const StaticFiles files(embeddedFiles());
    static Contexts contexts = contextsFor(app);
    static const Router routes = buildRoutes(app, contexts, files);

    cleanupOldLauncher(executablePath(), app.clock);
    startLauncherReleaseFetch(contexts.selfUpdate);

    std::function<std::unique_ptr<LocalServer>(std::uint16_t)> tryListen = [](std::uint16_t port) {
        auto server = LocalServer::listen(port);
        return server ? std::move(*server) : nullptr;
    };
    // Lives until the process ends.
    LocalServer* server = choosePort(app.config.relaunch, app.clock, tryListen).release();
    if (!server) fatal("לא הצלחתי לפתוח פורט מקומי ללאנצ'ר");

    app.config.port = server->port();
    app.config.localUrl = "http://127.0.0.1:" + std::to_string(app.config.port) + "/";
    app.server = server;
    server->serve(localOnly(app.config.port,
                            [](const Request& req, Response& res) { routes.dispatch(req, res); }));

    if (!getEnv("KELD_NO_BROWSER").empty()) {
        writeStdout("launcher on " + app.config.localUrl + "\n");
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    runWindowAndLifetime(app);
    return 0;
}
