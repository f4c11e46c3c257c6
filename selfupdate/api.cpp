#include "selfupdate/api.h"

#include "localapi/answers.h"
#include "localapi/json.h"
#include "platform/paths.h"
#include "selfupdate/download.h"
#include "selfupdate/swap.h"
#include "selfupdate/version.h"

namespace {
// The download and the swap; the message says which step failed.
Result<LauncherRelease> updateExecutable(SelfUpdateContext& ctx, const std::filesystem::path& exe) {
    // This fetch leaves the stored release alone.
    auto release = fetchLauncherRelease(ctx.http, ctx.serverUrl);
    if (!release) return failWith("לא הצלחתי לבדוק עדכון", release.error());
    if (!newerVersion(release->version, ctx.version)) return fail("הלאנצ'ר כבר מעודכן");
    if (auto fresh = downloadLauncher(ctx.http, ctx.serverUrl, *release, exe); !fresh)
        return failWith("הורדת העדכון נכשלה", fresh.error());
    TRY(swapExecutable(exe));
    return release;
}
}  // namespace

void apiLauncherCheck(SelfUpdateContext& ctx, const Request&, Response& res) {
    Json reply{{"available", false}, {"current", ctx.version}};
    if (auto release = fetchLauncherRelease(ctx.http, ctx.serverUrl)) {
        reply["available"] = newerVersion(release->version, ctx.version);
        reply["latest"] = release->version;
        reply["notes"] = release->notes;
        storeLauncherRelease(ctx.store, std::move(*release));
    }
    writeJSON(res, reply);
}

void apiSelfUpdate(SelfUpdateContext& ctx, const Request&, Response& res) {
    {
        std::lock_guard g(ctx.store.lock);
        if (ctx.store.updateRunning) return errorAnswer(res, 409, "העדכון כבר רץ");
        ctx.store.updateRunning = true;
    }
    const auto exe = executablePath();
    const auto release = updateExecutable(ctx, exe);
    if (!release) {
        {
            std::lock_guard g(ctx.store.lock);
            ctx.store.updateRunning = false;
        }
        return errorAnswer(res, 500, release.error().message);
    }
    // The hand-over waits for this answer to leave before it frees the port.
    if (auto relaunch = startRelaunch(ctx, exe); !relaunch)
        return errorAnswer(res, 500, relaunch.error().message);
    writeJSON(res, Json{{"ok", true}, {"version", release->version}});
}
