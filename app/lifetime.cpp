#include "app/lifetime.h"

void watchdog(Clock& clock, const AliveRecord& alive, const RunRecord& run,
              const LifetimeLimits& limits) {
    const Clock::Instant start = clock.now();
    for (;;) {
        clock.sleep(limits.tick);
        const auto last = alive.last();
        const bool busy = isBusy(run.snapshot().state);
        if (busy) continue;
        const Clock::Instant now = clock.now();
        if (!last) {
            if (now - start > limits.withoutPing) return;
        } else if (now - *last > limits.afterPing) {
            return;
        }
    }
}
