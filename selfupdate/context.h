#pragma once
// What the self-update works with: the stored release, and the application's
// clock, transport and server.
#include "platform/clock.h"
#include "platform/http_client.h"
#include "selfupdate/release.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>

// The stored launcher release and the update-running flag, guarded by the release lock.
struct LauncherStore {
    std::mutex lock;
    // From the last successful start-up fetch or check; never cleared.
    std::optional<LauncherRelease> release;
    // Makes the self-update single-flight; stays set once the swap has been made.
    bool updateRunning = false;
};

struct SelfUpdateContext {
    LauncherStore& store;
    Clock& clock;
    std::string serverUrl;
    std::string version;  // this launcher's
    Transport http;
    // Frees the local port for the launcher that takes over.
    std::function<void()> closeServer;
};

// Makes the record the one the outdated test looks at.
void storeLauncherRelease(LauncherStore& store, LauncherRelease release);

// True when the stored launcher release is newer than `version`, this launcher's.
bool launcherOutdated(LauncherStore& store, const std::string& version);
