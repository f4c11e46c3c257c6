#pragma once
// Every pause, time-out and elapsed-time reading goes through a Clock so that
// tests of retry schedules and time windows run instantly and exactly.
#include <atomic>
#include <chrono>

class Clock {
public:
    using Instant = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::nanoseconds;

    virtual ~Clock() = default;
    virtual Instant now() = 0;
    virtual void sleep(Duration d) = 0;
    // Sleeps `d`, or less once `stop` is set; false when stopped.
    virtual bool sleepUnless(Duration d, const std::atomic<bool>& stop) {
        if (stop) return false;
        sleep(d);
        return !stop;
    }
};

// The process's monotonic clock and real sleeping.
Clock& systemClock();

// The calendar time, for telling a person when something happened; never for
// measuring how long something took.
std::chrono::system_clock::time_point wallTime();
