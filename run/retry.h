#pragma once
// The one retry loop: attempts paced on the injected clock.
#include "platform/clock.h"
#include "platform/error.h"

#include <atomic>
#include <chrono>
#include <type_traits>
#include <utility>

struct RetryPlan {
    int first = 1;  // the number of the first attempt made here
    int last = 1;   // the number of the last attempt
    // Waits after the last failed attempt too, as the caller's schedule counts it.
    bool pauseAfterLast = true;
    // Cuts a pause short when set; the next attempt then sees it and gives up.
    const std::atomic<bool>* stop = nullptr;
};

// What one attempt gives: a value or an error, and whether another attempt may
// still change it (a final answer, such as "no such release", ends the loop).
template <class T>
struct Attempt {
    Result<T> result;
    bool final = false;
};

// Calls `attempt(n)` for n = plan.first .. plan.last until one succeeds or is
// final; after failed attempt n it sleeps `pause(n)` on the clock. Gives the
// last attempt's result.
template <class Try, class Pause>
auto retry(Clock& clock, RetryPlan plan, Pause&& pause, Try&& attempt)
    -> decltype(attempt(1).result) {
    for (int n = plan.first;; ++n) {
        auto outcome = attempt(n);
        if (outcome.result || outcome.final) return std::move(outcome.result);
        const auto wait = [&] {
            if (plan.stop) return clock.sleepUnless(pause(n), *plan.stop);
            clock.sleep(pause(n));
            return true;
        };
        if (n >= plan.last) {
            if (plan.pauseAfterLast) wait();
            return std::move(outcome.result);
        }
        if (!wait()) return std::move(outcome.result);
    }
}
