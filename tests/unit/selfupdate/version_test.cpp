#include "selfupdate/version.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* candidate;
    const char* current;
    bool newer;
};

class NewerVersionTest : public testing::TestWithParam<Case> {};

TEST_P(NewerVersionTest, ComparesThreeIntegerParts) {
    const Case& c = GetParam();
    EXPECT_EQ(newerVersion(c.candidate, c.current), c.newer) << c.candidate << " vs " << c.current;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NewerVersionTest,
    testing::Values(
        // Parts compare as numbers, not as text.
        Case{"3.5.10", "3.5.9", true}, Case{"3.5.9", "3.5.10", false},
        Case{"3.5.5", "3.5.5", false}, Case{"v3.5.5", "3.5.5", false},
        Case{"v3.6.0", "3.5.5", true}, Case{"3.6.0", "v3.6.0", false}, Case{"3.6", "3.5.5", true},
        Case{"3.5", "3.5.0", false}, Case{"3.5.0", "3.5", false}, Case{"4", "3.99.99", true},
        // Only three parts count.
        Case{"3.5.5.1", "3.5.5", false}, Case{"3.5.5.9.9", "3.5.4", true},
        // An upper-case V is not dropped: the first part is not an integer.
        Case{"V3.6", "3.5.5", false}, Case{"V9.0.0", "0.0.1", false},
        // Only one leading v is dropped.
        Case{"vv4.0.0", "3.5.5", false},
        // Not an integer counts as 0.
        Case{"3.5.6-rc1", "3.5.5", false}, Case{"3.5. 6", "3.5.5", false},
        Case{"3.x.9", "3.0.8", true}, Case{"3.5.6 ", "3.5.5", false},
        // Empty parts and empty texts are 0.
        Case{"", "0.0.0", false}, Case{"3..1", "3.0.0", true}, Case{".1", "0.1.0", false},
        Case{"0.0.1", "", true}, Case{"3.5.", "3.5.0", false},
        // Signs.
        Case{"+4.0.0", "3.5.5", true}, Case{"-1.0.0", "0.0.0", false},
        Case{"0.0.0", "-1.0.0", true}, Case{"3.-1.0", "3.0.0", false}, Case{"+", "-1", true},
        Case{"--1", "-1", true}, Case{"+-1", "-1", true},
        // Too large for 64 bits: the largest (or smallest) value.
        Case{"99999999999999999999", "9223372036854775806", true},
        Case{"99999999999999999999", "9223372036854775807", false},
        Case{"9223372036854775808", "9223372036854775807", false},
        Case{"-99999999999999999999", "-9223372036854775808", false},
        Case{"-9223372036854775807", "-99999999999999999999", true}));
}  // namespace
