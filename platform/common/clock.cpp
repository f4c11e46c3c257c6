#include "platform/clock.h"

#include <algorithm>
#include <thread>

namespace {
class SystemClock final : public Clock {
public:
    Instant now() override { return std::chrono::steady_clock::now(); }
    void sleep(Duration d) override { std::this_thread::sleep_for(d); }
    bool sleepUnless(Duration d, const std::atomic<bool>& stop) override {
        // Short steps: a stop is seen within 20 ms, without a waker to tell.
        const auto end = now() + d;
        for (;;) {
            if (stop) return false;
            const auto left = end - now();
            if (left <= Duration::zero()) return true;
            std::this_thread::sleep_for(std::min<Duration>(left, std::chrono::milliseconds(20)));
        }
    }
};
}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}

std::chrono::system_clock::time_point wallTime() {
    return std::chrono::system_clock::now();
}
