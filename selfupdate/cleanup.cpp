#include "selfupdate/cleanup.h"

#include "selfupdate/download.h"

#include "run/task.h"

#include <system_error>

void removeLeftovers(const std::filesystem::path& exe, Clock& clock) {
    if (exe.empty()) return;
    constexpr int kAttempts = 30;
    for (int attempt = 1;; ++attempt) {
        std::error_code ec;
        std::filesystem::remove(besideExecutable(exe, ".new"), ec);
        ec.clear();
        std::filesystem::remove(besideExecutable(exe, ".old"), ec);
        // remove() reports a missing file as success; only a real failure
        // (the replaced launcher still running) is worth waiting for.
        if (!ec || attempt == kAttempts) return;
        clock.sleep(std::chrono::seconds(1));
    }
}

void cleanupOldLauncher(const std::filesystem::path& exe, Clock& clock) {
    // Not started: the leftovers wait for the next start.
    (void)startDetached([exe, &clock] { removeLeftovers(exe, clock); });
}
