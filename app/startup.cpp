#include "app/startup.h"

#include "app/app.h"
#include "app/build_info.h"
#include "app/port.h"
#include "app/routes.h"
#include "app/window.h"
#include "localapi/embedded.h"
#include "localapi/guard.h"
#include "localapi/server.h"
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
#ifdef ZAVU_TEST_SEAMS
std::string_view testLimitsText() {
    static const std::string text = getEnv("ZAVU_TEST_SERVER_LIMITS");
    return text;
}
#endif

Config readConfig() {
    Config c;
    c.relaunch = !getEnv("ZAVU_RELAUNCH").empty();
    c.dataRoot = resolveDataRoot(getEnv("KELD_DATA_DIR"), userCacheDir(), tempDir());
    c.installDir = c.dataRoot / "game";
    c.serverUrl = kServerUrl;
    c.version = kLauncherVersion;
    return c;
}

// Test builds let the black-box tests shorten the server's limits:
// ZAVU_TEST_SERVER_LIMITS="firstByte=300,header=300,body=300,idle=500,write=500,connections=8"
// (times in milliseconds). Other builds have no such knob.
ServerLimits serverLimits() {
    ServerLimits limits;
#ifdef ZAVU_TEST_SEAMS
    std::string_view text = testLimitsText();
    while (!text.empty()) {
        const auto item = text.substr(0, text.find(','));
        text.remove_prefix(std::min(text.size(), item.size() + 1));
        const auto eq = item.find('=');
        if (eq == std::string_view::npos) continue;
        const auto name = item.substr(0, eq);
        const auto value =
            std::chrono::milliseconds(std::atoll(std::string(item.substr(eq + 1)).c_str()));
        if (name == "firstByte") limits.firstByte = value;
        if (name == "header") limits.header = value;
        if (name == "body") limits.body = value;
        if (name == "idle") limits.idle = value;
        if (name == "write") limits.write = value;
        if (name == "connections") limits.connections = static_cast<std::size_t>(value.count());
    }
#endif
    return limits;
}

void createInstallDir(const std::filesystem::path& dir) {
    (void)createDirectories(dir);  // later operations report their own errors
    removeLeftoverTemporaries(dir);
}

void runWindowAndLifetime(App& app) {
    if (!app.config.relaunch) {
        auto window =
            openAppWindow(app.config.localUrl, app.config.dataRoot / "launcher-window", "1280,780");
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

    static const StaticFiles files(embeddedFiles(), app.config.serverUrl);
    static Contexts contexts = contextsFor(app);
    static const Router routes = buildRoutes(app, contexts, files);

    cleanupOldLauncher(executablePath(), app.clock);
    startLauncherReleaseFetch(contexts.selfUpdate);

    std::function<std::unique_ptr<LocalServer>(std::uint16_t)> tryListen = [](std::uint16_t port) {
        auto server = LocalServer::listen(port, serverLimits());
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
