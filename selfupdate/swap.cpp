#include "selfupdate/swap.h"

#include "platform/files.h"
#include "run/task.h"
#include "selfupdate/context.h"
#include "selfupdate/download.h"

#include <cstdio>
#include <cstdlib>

// Renames go through replaceFile: it reports the system's own reason, and it
// never copies, since a copy must not stand in for moving the running image.
// Where the system allows it, EXE keeps naming the old launcher until the new
// one is renamed over it, so a shortcut always finds a launcher.
Result<void> swapExecutable(const std::filesystem::path& exe) {
    const auto fresh = besideExecutable(exe, ".new");
    const auto old = besideExecutable(exe, ".old");
    (void)removeFile(old);
    if (auto kept = setAside(exe, old); !kept) {
        (void)removeFile(fresh);
        return failWith("לא הצלחתי להחליף את הקובץ (נסה להפעיל מתיקייה אחרת)", kept.error());
    }
    if (auto moved = replaceFile(fresh, exe); !moved) {
        (void)undoSetAside(exe, old);
        return failWith("לא הצלחתי להחליף את הקובץ", moved.error());
    }
    // The new names reach the disk before the relaunch; the swap itself is done
    // either way, so a flush the system refuses changes nothing about it.
    (void)flushNames(exe.parent_path());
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
    (void)setAside(exe, besideExecutable(exe, ".failed"));
    (void)replaceFile(besideExecutable(exe, ".old"), exe);
    (void)flushNames(exe.parent_path());
    if (auto again = how.start({.program = exe})) again->detach();
}

Result<void> startRelaunch(SelfUpdateContext& ctx, const std::filesystem::path& exe) {
    return startDetached([&ctx, exe] {
        handOverTo(exe, ctx.clock, {.closeServer = ctx.closeServer});
        std::fflush(nullptr);
        std::_Exit(0);
    });
}
