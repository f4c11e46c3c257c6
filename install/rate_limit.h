#pragma once
// The player's download speed limit: one token bucket that every connection of
// a run draws from, the read-ahead included. It lives as long as the launcher.
#include "platform/clock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class RateLimit {
public:
    // Bytes per second; 0 for none. Applies from the next chunk.
    void set(std::int64_t bytesPerSecond);
    std::int64_t get() const { return rate_.load(); }

    // Accounts for `bytes` just received and waits until the limit allows them;
    // returns early (false) once `stop` is set. Call with no lock held.
    bool take(Clock& clock, std::size_t bytes, const std::atomic<bool>& stop);

private:
    std::atomic<std::int64_t> rate_{0};
    std::mutex lock_;  // guards the two fields below, held only to do the sums
    double tokens_ = 0;
    Clock::Instant refilled_{};
};
