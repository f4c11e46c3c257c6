#include "selfupdate/cleanup.h"

#include "selfupdate/download.h"

#include "platform/files.h"
#include "run/task.h"

void removeLeftovers(const std::filesystem::path& exe, Clock& clock) {
    if (exe.empty()) return;
    constexpr int kAttempts = 30;
    for (int attempt = 1;; ++attempt) {
        (void)removeFile(besideExecutable(exe, ".new"));
        // A missing file is success; only a real failure (the replaced
        // launcher still running) is worth waiting for.
        if (removeFile(besideExecutable(exe, ".old")) || attempt == kAttempts) return;
        clock.sleep(std::chrono::seconds(1));
    }
}

void cleanupOldLauncher(const std::filesystem::path& exe, Clock& clock) {
    // Not started: the leftovers wait for the next start.
    (void)startDetached([exe, &clock] { removeLeftovers(exe, clock); });
}
