#include "platform/clock.h"

#include <thread>

namespace {
class SystemClock final : public Clock {
public:
    Instant now() override { return std::chrono::steady_clock::now(); }
    void sleep(Duration d) override { std::this_thread::sleep_for(d); }
};
}  // namespace

Clock& systemClock() {
    static SystemClock clock;
    return clock;
}
