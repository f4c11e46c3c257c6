#include "selfupdate/swap.h"

#include "platform/files.h"
#include "run/task.h"
#include "selfupdate/context.h"
#include "selfupdate/download.h"

#include <cstdio>
#include <cstdlib>

// Renames go through replaceFile: it reports the system's own reason, and it
// never copies, since a copy must not stand in for moving the running image.
Result<void> swapExecutable(const std::filesystem::path& exe) {
    const auto fresh = besideExecutable(exe, ".new");
    const auto old = besideExecutable(exe, ".old");
    (void)removeFile(old);
    if (auto moved = replaceFile(exe, old); !moved) {
        (void)removeFile(fresh);
        return failWith("לא הצלחתי להחליף את הקובץ (נסה להפעיל מתיקייה אחרת)", moved.error());
    }
    if (auto moved = replaceFile(fresh, exe); !moved) {
        (void)replaceFile(old, exe);
        return failWith("לא הצלחתי להחליף את הקובץ", moved.error());
    }
    return {};
}

void handOverTo(const std::filesystem::path& exe, Clock& clock, const HandOver& how) {
    clock.sleep(std::chrono::milliseconds(400));
    if (how.closeServer) how.closeServer();
    auto started =
        how.start({.program = exe, .workDir = exe.parent_path(), .env = {{"ZAVU_RELAUNCH", "1"}}});
    if (started) {
        started->detach();
        return;
    }
    // Each step is tried whatever the one before it did.
    (void)replaceFile(exe, besideExecutable(exe, ".failed"));
    (void)replaceFile(besideExecutable(exe, ".old"), exe);
    if (auto again = how.start({.program = exe})) again->detach();
}

Result<void> startRelaunch(SelfUpdateContext& ctx, const std::filesystem::path& exe) {
    return startDetached([&ctx, exe] {
        handOverTo(exe, ctx.clock, {.closeServer = ctx.closeServer});
        std::fflush(nullptr);
        std::_Exit(0);
    });
}
