#include "app/port.h"

#include "fake_clock.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace std::chrono_literals;

namespace {
struct Bound {
    std::uint16_t port;
};

struct Case {
    const char* name;
    bool relaunch;
    std::set<std::uint16_t> taken;
    int freesFirstPortAfter;   // attempts at 47200 that fail before it frees; -1: never
    std::uint16_t expectPort;  // 0: none bound
    Clock::Duration expectSlept;
};

class PortTest : public testing::TestWithParam<Case> {};

TEST_P(PortTest, BindsTheRightPort) {
    const Case& c = GetParam();
    FakeClock clock;
    int attemptsAtFirst = 0;
    std::function<std::unique_ptr<Bound>(std::uint16_t)> tryListen = [&](std::uint16_t port) {
        if (port == kFirstPort) {
            ++attemptsAtFirst;
            const bool freed =
                c.freesFirstPortAfter >= 0 && attemptsAtFirst > c.freesFirstPortAfter;
            if (!freed && (c.taken.count(port) || c.freesFirstPortAfter >= 0))
                return std::unique_ptr<Bound>();
        } else if (c.taken.count(port)) {
            return std::unique_ptr<Bound>();
        }
        return std::make_unique<Bound>(Bound{port});
    };
    auto bound = choosePort<Bound>(c.relaunch, clock, tryListen);
    if (c.expectPort == 0) {
        EXPECT_EQ(bound, nullptr);
    } else {
        ASSERT_NE(bound, nullptr);
        EXPECT_EQ(bound->port, c.expectPort);
    }
    EXPECT_EQ(clock.slept(), c.expectSlept);
}

std::set<std::uint16_t> allPorts() {
    std::set<std::uint16_t> s;
    for (int i = 0; i < kPortCount; ++i) s.insert(static_cast<std::uint16_t>(kFirstPort + i));
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortTest,
    testing::Values(Case{"FirstFree", false, {}, -1, 47200, 0s},
                    Case{"FirstTakenFallsBack", false, {47200}, -1, 47201, 0s},
                    Case{"SeveralTaken", false, {47200, 47201, 47202}, -1, 47203, 0s},
                    Case{"LastOneLeft", false,
                         [] {
                             auto s = allPorts();
                             s.erase(47219);
                             return s;
                         }(),
                         -1, 47219, 0s},
                    Case{"AllTaken", false, allPorts(), -1, 0, 0s},
                    // The replaced launcher lets go of 47200 after 12 failed attempts.
                    Case{"RelaunchWaitsForFirstPort", true, {}, 12, 47200, 12 * 250ms},
                    // Held for good: 40 attempts, 10 s of pauses, then the ordinary scan.
                    Case{"RelaunchGivesUpAfterTenSeconds", true, {47200}, -1, 47201, 10s},
                    Case{"RelaunchAllTaken", true, allPorts(), -1, 0, 10s}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
