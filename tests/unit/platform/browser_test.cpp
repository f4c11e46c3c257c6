/*
 * Checks the ordered list of browser paths that programFolderCandidates builds, giving it a
 * look-up over each case's own map in place of the machine's environment variables.
 */
#include "platform/browser.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {
struct CandidateCase {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<fs::path> expect;
};

class CandidateTest : public testing::TestWithParam<CandidateCase> {};

fs::path edge(const char* root) {
    return fs::path(root) / "Microsoft" / "Edge" / "Application" / "msedge.exe";
}
fs::path chrome(const char* root) {
    return fs::path(root) / "Google" / "Chrome" / "Application" / "chrome.exe";
}

TEST_P(CandidateTest, ListsEdgeThenChromePerFolder) {
    const auto& c = GetParam();
    // A name missing from the map gives an empty string, so an unset variable and an empty one
    // look the same to the function under test.
    auto env = [&](const char* name) {
        auto it = c.env.find(name);
        return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(programFolderCandidates(env), c.expect);
}

// Order matters in the expected lists: the x86 folder, then ProgramFiles, then LocalAppData, with
// Edge ahead of Chrome inside each. A folder without a value adds no paths.
INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateTest,
    testing::Values(
        CandidateCase{
            "AllThree",
            {{"ProgramFiles(x86)", "X86"}, {"ProgramFiles", "PF"}, {"LocalAppData", "LA"}},
            {edge("X86"), chrome("X86"), edge("PF"), chrome("PF"), edge("LA"), chrome("LA")}},
        CandidateCase{"NoX86", {{"ProgramFiles", "PF"}}, {edge("PF"), chrome("PF")}},
        CandidateCase{"EmptyCountsAsUnset",
                      {{"ProgramFiles(x86)", ""}, {"LocalAppData", "LA"}},
                      {edge("LA"), chrome("LA")}},
        CandidateCase{"None", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
