/*
 * Covers the launcher's release record from its JSON text to the decision whether the running
 * launcher is outdated. The table feeds decodeLauncherRelease with good and broken records and
 * compares either the fields or the error. The last test skips decoding, stores releases directly
 * and asks launcherOutdated after each one.
 */
#include "selfupdate/release.h"
#include "fake_clock.h"
#include "selfupdate/context.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {
// A SHA-256 digest in hex has 64 digits. The table makes one too short by dropping a digit and one
// too long by adding a 0. The upper-case digest is expected back unchanged, so decoding does not
// fold case.
const std::string kDigest(64, 'a');
const std::string kUpperDigest(64, 'F');

std::string record(const std::string& members) {
    return "{" + members + "}";
}

struct Case {
    const char* name;
    std::string body;
    std::optional<LauncherRelease> expected;  // none: unreadable
    // Stays null where a case only requires that decoding fails and leaves the wording open.
    const char* error = nullptr;
};

class DecodeReleaseTest : public testing::TestWithParam<Case> {};

TEST_P(DecodeReleaseTest, AppliesTheRecordRules) {
    const Case& c = GetParam();
    const auto got = decodeLauncherRelease(c.body);
    // Has to be an ASSERT: the checks below read the value or the error, and each exists only for
    // its own outcome.
    ASSERT_EQ(got.has_value(), c.expected.has_value())
        << (got ? got->version : got.error().message);
    if (c.expected) {
        EXPECT_EQ(got->version, c.expected->version);
        EXPECT_EQ(got->zipSha256, c.expected->zipSha256);
        EXPECT_EQ(got->exeSha256, c.expected->exeSha256);
        EXPECT_EQ(got->notes, c.expected->notes);
    } else if (c.error) {
        EXPECT_EQ(got.error().message, c.error);
    }
}

// Built from the two digests above when the program starts, so it must stay below them in this
// file.
const std::string kDigests =
    "\"zipSha256\":\"" + kDigest + "\",\"exeSha256\":\"" + kUpperDigest + "\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeReleaseTest,
    testing::Values(
        Case{"Complete", record("\"version\":\"3.6.0\"," + kDigests + ",\"notes\":\"fixes\""),
             LauncherRelease{"3.6.0", kDigest, kUpperDigest, "fixes"}},
        Case{"NotesOptional", record("\"version\":\"3.6.0\"," + kDigests),
             LauncherRelease{"3.6.0", kDigest, kUpperDigest, ""}},
        Case{"NamesWithoutCaseOthersIgnored",
             record("\"VERSION\":\"3.7\",\"ZipSha256\":\"" + kDigest + "\",\"EXESHA256\":\"" +
                    kDigest + "\",\"size\":12,\"Notes\":null"),
             LauncherRelease{"3.7", kDigest, kDigest, ""}},
        Case{"TrailingTextIgnored", record("\"version\":\"1\"," + kDigests) + " garbage",
             LauncherRelease{"1", kDigest, kUpperDigest, ""}},
        Case{"EmptyVersion", record("\"version\":\"\"," + kDigests), std::nullopt,
             "bad launcher release info"},
        Case{"MissingVersion", record(kDigests), std::nullopt, "bad launcher release info"},
        Case{"ShortZipDigest",
             record("\"version\":\"3.6.0\",\"zipSha256\":\"" + kDigest.substr(1) +
                    "\",\"exeSha256\":\"" + kDigest + "\""),
             std::nullopt, "bad launcher release info"},
        Case{"LongExeDigest",
             record("\"version\":\"3.6.0\",\"zipSha256\":\"" + kDigest + "\",\"exeSha256\":\"" +
                    kDigest + "0\""),
             std::nullopt, "bad launcher release info"},
        Case{"NumberVersion", record("\"version\":360," + kDigests), std::nullopt},
        Case{"NumberNotes", record("\"version\":\"3.6.0\"," + kDigests + ",\"notes\":1"),
             std::nullopt},
        Case{"NotAnObject", "[\"3.6.0\"]", std::nullopt},
        Case{"CutOff", record("\"version\":\"3.6.0\"," + kDigests).substr(0, 40), std::nullopt},
        Case{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

LauncherRelease releaseOf(const std::string& version) {
    return {version, kDigest, kDigest, ""};
}

// The store answers for the latest record, not the highest version it has seen: after 3.6.0,
// storing 3.5.5 makes a 3.5.5 launcher current again. A leading v does not hinder the comparison,
// so v3.5.6 counts as newer.
TEST(LauncherOutdatedTest, FollowsTheLastStoredRelease) {
    LauncherStore store;
    EXPECT_FALSE(launcherOutdated(store, "3.5.5")) << "nothing fetched yet counts as up to date";
    storeLauncherRelease(store, releaseOf("3.6.0"));
    EXPECT_TRUE(launcherOutdated(store, "3.5.5"));
    storeLauncherRelease(store, releaseOf("3.5.5"));
    EXPECT_FALSE(launcherOutdated(store, "3.5.5"))
        << "a later record that is not newer lets the game start again";
    storeLauncherRelease(store, releaseOf("v3.5.6"));
    EXPECT_TRUE(launcherOutdated(store, "3.5.5"));
}
}  // namespace
