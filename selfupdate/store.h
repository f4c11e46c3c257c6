#pragma once
#include "selfupdate/release.h"

#include <mutex>
#include <optional>

// The stored launcher release and the update-running flag, guarded by the release lock.
struct LauncherStore {
    std::mutex lock;
    // From the last successful start-up fetch or check; never cleared.
    std::optional<LauncherRelease> release;
    // Makes the self-update single-flight; stays set once the swap has been made.
    bool updateRunning = false;
};
