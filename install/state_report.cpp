#include "install/state_report.h"

#include "install/game.h"
#include "install/local_manifest.h"
#include "install/placement_record.h"
#include "localapi/answers.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/system.h"
#include "run/progress_json.h"

Json stateReport(const InstallContext& ctx) {
    const Installer& in = ctx.installer;
    // The run before the disk: a run seen as done has written its manifest already,
    // while a manifest looked at first could still be the one before it.
    const Progress progress = in.state.snapshot();
    const auto localVersion = localManifestVersion(in.installDir);
    const bool gamePresent = pathExists(in.installDir / "Game.exe");
    const bool gameOn = gameRunning(in);
    // An earlier run placed files and did not finish: the next one goes on from there.
    const bool resumable = pathExists(in.installDir / kPlacementRecordName);
    return Json{
        {"gameRunning", gameOn},
        {"installDir", pathToUtf8(in.installDir)},
        {"installed", gamePresent && localVersion.has_value()},
        {"launcherVersion", ctx.launcherVersion},
        {"limit", in.state.limit().get()},
        {"localVersion", localVersion.value_or(std::string())},
        {"os", std::string(osName())},
        {"port", ctx.port},
        {"progress", progressJSON(progress)},
        {"resumable", resumable},
        {"settings", Json{{"worker", in.serverUrl}}},
    };
}

void apiState(const InstallContext& ctx, const Request&, Response& res) {
    writeJSON(res, stateReport(ctx));
}
