#include "selfupdate/cleanup.h"

#include "platform/files.h"
#include "run/retry.h"
#include "run/task.h"
#include "selfupdate/download.h"

void removeLeftovers(const std::filesystem::path& exe, Clock& clock) {
    if (exe.empty()) return;
    // A launcher killed while writing EXE.new leaves it under a temporary name.
    removeLeftoverTemporaries(exe.parent_path(), besideExecutable(exe, ".new").filename());
    constexpr int kAttempts = 30;
    const auto pause = [](int) { return std::chrono::seconds(1); };
    (void)retry(clock, {.last = kAttempts, .pauseAfterLast = false}, pause, [&](int) {
        (void)removeFile(besideExecutable(exe, ".new"));
        // A missing file is success; only a real failure (the replaced
        // launcher still running) is worth waiting for.
        return Attempt<void>{removeFile(besideExecutable(exe, ".old"))};
    });
}

void cleanupOldLauncher(const std::filesystem::path& exe, Clock& clock) {
    // Not started: the leftovers wait for the next start.
    (void)startDetached([exe, &clock] { removeLeftovers(exe, clock); });
}
