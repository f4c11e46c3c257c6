#include "app/lifetime.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
struct Case {
    const char* name;
    std::vector<std::chrono::seconds> pings;  // since the loop began
    std::chrono::seconds busyUntil;           // publishing until then
    std::chrono::seconds endsAt;
};

class LifetimeTest : public testing::TestWithParam<Case> {};

TEST_P(LifetimeTest, EndsAtTheFirstTickPastTheLimit) {
    const Case& c = GetParam();
    FakeClock clock;
    AliveRecord alive;
    RunRecord run;
    if (c.busyUntil > 0s) run.update([](Progress& p) { p.state = RunState::publishing; });
    clock.onSleep = [&](Clock::Duration t) {
        for (auto at : c.pings)
            if (t == at) alive.ping(clock.now());
        if (c.busyUntil > 0s && t >= c.busyUntil)
            run.update([](Progress& p) { p.state = RunState::done; });
    };
    watchdog(clock, alive, run);
    EXPECT_EQ(clock.elapsed(), Clock::Duration(c.endsAt));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LifetimeTest,
    testing::Values(
        // Never pinged: more than 120 s since the loop began, seen at a 2 s tick.
        Case{"NeverPinged", {}, 0s, 122s},
        // Pinged at 10 s: more than 20 s of silence at 32 s.
        Case{"PingedOnce", {10s}, 0s, 32s},
        Case{"PingsKeepItAlive", {4s, 8s, 12s, 16s, 20s, 24s, 28s}, 0s, 50s},
        // A publish holds the process; it ends at the first tick after.
        Case{"BusyThenQuiet", {2s}, 300s, 300s}, Case{"BusyNeverPinged", {}, 400s, 400s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lifetime, SwitchesFromNeverPingedToPingedOnFirstPing) {
    FakeClock clock;
    AliveRecord alive;
    RunRecord run;
    clock.onSleep = [&](Clock::Duration t) {
        if (t == 118s) alive.ping(clock.now());
    };
    watchdog(clock, alive, run);
    EXPECT_EQ(clock.elapsed(), Clock::Duration(140s));
}

TEST(Lifetime, AQuietWindowPausesTheDownloadAndTheProcessEndsOnceItStopped) {
    struct Step {
        const char* name;
        std::vector<std::chrono::seconds> pings;
        std::chrono::seconds endsAt;
    };
    // Quiet past the limit at the tick of 24 s (pinged at 2 s) or 122 s (never
    // pinged); the download stops before the next tick.
    const Step steps[] = {{"pinged", {2s}, 26s}, {"never pinged", {}, 124s}};
    for (const auto& s : steps) {
        FakeClock clock;
        AliveRecord alive;
        RunRecord run;
        ASSERT_TRUE(run.beginDownload());
        clock.onSleep = [&](Clock::Duration t) {
            for (auto at : s.pings)
                if (t == at) alive.ping(clock.now());
            if (run.pauseAsked()) run.finish(fail("paused"), {});
        };
        watchdog(clock, alive, run);
        EXPECT_EQ(clock.elapsed(), Clock::Duration(s.endsAt)) << s.name;
        EXPECT_EQ(run.snapshot().state, RunState::paused) << s.name;
    }
}
}  // namespace
