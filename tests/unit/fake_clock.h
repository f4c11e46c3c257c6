#pragma once
#include "platform/clock.h"

#include <functional>

// Time passes only when someone sleeps; `onSleep` lets a test act at given moments.
class FakeClock final : public Clock {
public:
    Instant now() override { return now_; }
    void sleep(Duration d) override {
        now_ += d;
        slept_ += d;
        if (onSleep) onSleep(now_ - start_);
    }
    Duration elapsed() const { return now_ - start_; }
    Duration slept() const { return slept_; }

    std::function<void(Duration sinceStart)> onSleep;

private:
    Instant start_ = Instant(std::chrono::hours(1000));
    Instant now_ = start_;
    Duration slept_{0};
};
