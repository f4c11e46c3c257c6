#include "selfupdate/routes.h"

#include "host/answers.h"
#include "host/guard.h"
#include "platform/paths.h"
#include "selfupdate/download.h"
#include "selfupdate/swap.h"
#include "selfupdate/version.h"

namespace {
// The download and the swap; the message says which step failed.
Result<LauncherRelease> updateExecutable(App& app, const std::filesystem::path& exe) {
    // This fetch leaves the stored release alone.
    auto release = fetchLauncherRelease(app.config.serverUrl);
    if (!release) return failWith("לא הצלחתי לבדוק עדכון", release.error());
    if (!newerVersion(release->version, app.config.version)) return fail("הלאנצ'ר כבר מעודכן");
    if (auto fresh = downloadLauncher(app.config.serverUrl, *release, exe); !fresh)
        return failWith("הורדת העדכון נכשלה", fresh.error());
    if (auto swapped = swapExecutable(exe); !swapped) return std::unexpected(swapped.error());
    return release;
}
}  // namespace

void apiLauncherCheck(App& app, const Request&, Response& res) {
    Json reply{{"available", false}, {"current", app.config.version}};
    if (auto release = fetchLauncherRelease(app.config.serverUrl)) {
        reply["available"] = newerVersion(release->version, app.config.version);
        reply["latest"] = release->version;
        reply["notes"] = release->notes;
        storeLauncherRelease(app, std::move(*release));
    }
    writeJSON(res, reply);
}

void apiSelfUpdate(App& app, const Request&, Response& res) {
    {
        std::lock_guard g(app.launcher.lock);
        if (app.launcher.updateRunning) return errorAnswer(res, 409, "העדכון כבר רץ");
        app.launcher.updateRunning = true;
    }
    const auto exe = executablePath();
    const auto release = updateExecutable(app, exe);
    if (!release) {
        {
            std::lock_guard g(app.launcher.lock);
            app.launcher.updateRunning = false;
        }
        return errorAnswer(res, 500, release.error().message);
    }
    writeJSON(res, Json{{"ok", true}, {"version", release->version}});
    startRelaunch(app, exe);
}

void addSelfUpdateRoutes(Router& routes, App& app) {
    routes.add("/api/launcher-check", post([&app](const Request& req, Response& res) {
                   apiLauncherCheck(app, req, res);
               }));
    routes.add("/api/self-update",
               post([&app](const Request& req, Response& res) { apiSelfUpdate(app, req, res); }));
}
