#include "install/state_report.h"

#include "host/answers.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <system_error>

Json stateReport(const App& app) {
    const auto manifest = localManifest(app.config.installDir);
    std::error_code ec;
    const bool gamePresent = std::filesystem::exists(app.config.installDir / "Game.exe", ec);
    const Progress progress = app.install.snapshot();
    return Json{
        {"installDir", pathToUtf8(app.config.installDir)},
        {"installed", gamePresent && manifest.has_value()},
        {"launcherVersion", app.config.version},
        {"localVersion", manifest ? manifest->version : std::string()},
        {"os", std::string(osName())},
        {"port", app.config.port},
        {"progress", progressJSON(progress)},
        {"settings", Json{{"worker", app.config.serverUrl}}},
    };
}

void apiState(const App& app, const Request&, Response& res) { writeJSON(res, stateReport(app)); }
