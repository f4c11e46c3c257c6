#include "install/rate_limit.h"

#include <algorithm>
#include <chrono>

void RateLimit::set(std::int64_t bytesPerSecond) {
    std::lock_guard g(lock_);
    rate_ = std::max<std::int64_t>(bytesPerSecond, 0);
    // A new rate starts from an empty bucket, not from credit built up under the old one.
    tokens_ = 0;
    refilled_ = {};
}

bool RateLimit::take(Clock& clock, std::size_t bytes, const std::atomic<bool>& stop) {
    Clock::Duration wait{0};
    {
        std::lock_guard g(lock_);
        const auto rate = static_cast<double>(rate_.load());
        if (rate <= 0) return !stop;
        const auto now = clock.now();
        if (refilled_ == Clock::Instant{}) refilled_ = now;
        // A burst of a tenth of a second at most, so the rate holds over any second.
        const double burst = rate / 10;
        const double seconds = std::chrono::duration<double>(now - refilled_).count();
        tokens_ = std::min(burst, tokens_ + seconds * rate);
        refilled_ = now;
        // Debt is shared: each taker waits for its own bytes behind the others'.
        tokens_ -= static_cast<double>(bytes);
        if (tokens_ < 0)
            wait = std::chrono::duration_cast<Clock::Duration>(
                std::chrono::duration<double>(-tokens_ / rate));
    }
    if (wait <= Clock::Duration::zero()) return !stop;
    return clock.sleepUnless(wait, stop);
}
