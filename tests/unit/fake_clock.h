#pragma once
#include "platform/clock.h"

#include <functional>
#include <mutex>

// Time passes only when someone sleeps; `onSleep` lets a test act at given moments.
class FakeClock final : public Clock {
public:
    Instant now() override {
        std::lock_guard g(lock_);
        return now_;
    }
    void sleep(Duration d) override {
        Duration since;
        {
            std::lock_guard g(lock_);
            now_ += d;
            slept_ += d;
            since = now_ - start_;
        }
        if (onSleep) onSleep(since);
    }
    Duration elapsed() {
        std::lock_guard g(lock_);
        return now_ - start_;
    }
    Duration slept() {
        std::lock_guard g(lock_);
        return slept_;
    }

    std::function<void(Duration sinceStart)> onSleep;

private:
    std::mutex lock_;
    Instant start_ = Instant(std::chrono::hours(1000));
    Instant now_ = start_;
    Duration slept_{0};
};
