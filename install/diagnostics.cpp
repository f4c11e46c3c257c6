/*
 * Gathers a support summary from the installer's state, its folder and the system, and sends it as
 * JSON. The values are read one after another under no common lock, so a run going on meanwhile
 * can change some between reads. Unknown free space or game version does not fail the summary.
 */
#include "install/diagnostics.h"

#include "install/game.h"
#include "install/local_manifest.h"
#include "localapi/answers.h"
#include "platform/disk.h"
#include "platform/paths.h"
#include "platform/system.h"

#include <cstdio>

std::string utcText(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down leaves a remainder from 0 to under 24 hours, even before 1970: 20:31:05.9 on
    // 2026-12-20 splits into that UTC day and 20:31:05.
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(floor<seconds>(time - day));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                  int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

namespace {
Json failuresJSON(const std::vector<Failure>& failures) {
    // Made an array at once, so that no failures give [] and not null.
    Json out = Json::array();
    for (const Failure& f : failures)
        out.push_back(Json{{"time", utcText(f.time)}, {"message", f.message}});
    return out;
}
}  // namespace

Json diagnostics(const InstallContext& ctx) {
    const Installer& in = ctx.installer;
    const bool gameOn = gameRunning(in);
    const auto free = freeDiskSpace(in.installDir);
    // One snapshot, so state, error and note belong to the same moment.
    const Progress progress = in.state.snapshot();
    return Json{
        {"launcherVersion", ctx.launcherVersion},
        {"gameVersion", localManifestVersion(in.installDir).value_or(std::string())},
        {"system", systemDescription()},
        {"port", ctx.port},
        {"installDir", pathToUtf8(in.installDir)},
        // null when the system cannot tell
        {"freeBytes", free ? Json(*free) : Json(nullptr)},
        {"state", stateName(progress.state)},
        {"error", progress.error},
        {"note", progress.note},
        {"failures", failuresJSON(in.state.run().failures())},
        {"gameRunning", gameOn},
        {"server", in.serverUrl},
    };
}

void apiDiagnostics(InstallContext& ctx, const Request&, Response& res) {
    writeJSON(res, diagnostics(ctx));
}
