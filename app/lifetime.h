#pragma once
// The keep-alive record and the loop that ends the process once the window
// has gone quiet and no download or publish runs.
#include "platform/clock.h"
#include "run/progress.h"

#include <chrono>
#include <mutex>
#include <optional>

class AliveRecord {
public:
    void ping(Clock::Instant at) {
        std::lock_guard g(lock_);
        last_ = at;
    }
    std::optional<Clock::Instant> last() const {
        std::lock_guard g(lock_);
        return last_;
    }

private:
    mutable std::mutex lock_;
    std::optional<Clock::Instant> last_;
};

struct LifetimeLimits {
    std::chrono::nanoseconds tick = std::chrono::seconds(2);
    std::chrono::nanoseconds afterPing = std::chrono::seconds(20);
    std::chrono::nanoseconds withoutPing = std::chrono::seconds(120);
};

// Returns when the process should end. A download does not outlive the window:
// once the window has gone quiet it is paused (the next start goes on from
// there), and the process ends when it has stopped. A publish holds it.
void watchdog(Clock& clock, const AliveRecord& alive, RunRecord& run,
              const LifetimeLimits& limits = {});
