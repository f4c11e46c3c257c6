#include "app/lifetime.h"

void watchdog(Clock& clock, const AliveRecord& alive, RunRecord& run,
              const LifetimeLimits& limits) {
    const Clock::Instant start = clock.now();
    for (;;) {
        clock.sleep(limits.tick);
        const auto last = alive.last();
        const Clock::Instant now = clock.now();
        const bool quiet = last ? now - *last > limits.afterPing : now - start > limits.withoutPing;
        if (!quiet) continue;
        const RunState state = run.snapshot().state;
        if (state == RunState::downloading) run.requestPause();
        if (!isBusy(state)) return;
    }
}
