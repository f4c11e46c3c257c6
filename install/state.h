#pragma once
// The run record together with the current release manifest, which the same
// lock guards: a check records the manifest and its counts in one step.
#include "install/game_watch.h"
#include "install/manifest.h"
#include "install/rate_limit.h"
#include "run/progress.h"

#include <memory>
#include <string>

// The current release manifest, with the digest of the text it was read from.
struct RecordedRelease {
    // Shared with the run that the check opened, so a big release is held once.
    std::shared_ptr<const Manifest> manifest;
    std::string textDigest;
};

class InstallState {
public:
    RunRecord& run() { return run_; }
    const RunRecord& run() const { return run_; }
    Progress snapshot() const { return run_.snapshot(); }
    GameWatch& games() { return games_; }
    RateLimit& limit() { return limit_; }
    const RateLimit& limit() const { return limit_; }
    const GameWatch& games() const { return games_; }

    // Runs `change` on the record and the current manifest under the lock.
    // It must only copy or assign fields.
    template <class F>
    auto withRelease(F&& change) {
        return run_.update([&](Progress& p) { return change(p, current_); });
    }

private:
    RunRecord run_;
    RecordedRelease current_;  // guarded by run_'s lock
    GameWatch games_;
    RateLimit limit_;
};
