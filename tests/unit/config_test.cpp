#include "app/config.h"
#include "app/window.h"
#include "platform/browser.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace {
TEST(DataRoot, PrefersTheSettingThenTheCacheThenTemp) {
    EXPECT_EQ(resolveDataRoot("/x", fs::path("/cache"), "/tmp"), fs::path("/x") / "ZAVU");
    EXPECT_EQ(resolveDataRoot("", fs::path("/cache"), "/tmp"), fs::path("/cache") / "ZAVU");
    EXPECT_EQ(resolveDataRoot("", std::nullopt, "/tmp"), fs::path("/tmp") / "ZAVU");
    // Hebrew letters survive the trip through UTF-8.
    EXPECT_EQ(pathToUtf8(resolveDataRoot("/נתונים", std::nullopt, "/tmp")), "/נתונים/ZAVU");
}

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
    auto env = [&](const char* name) {
        auto it = c.env.find(name);
        return it == c.env.end() ? std::string() : it->second;
    };
    EXPECT_EQ(programFolderCandidates(env), c.expect);
}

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

TEST(AppWindow, PassesTheSixArgumentsInOrder) {
    auto args =
        appWindowArgs("http://127.0.0.1:47200/", fs::path("/d/ZAVU/launcher-window"), "1280,780");
    ASSERT_GE(args.size(), 6u);
    const std::vector<std::string> first(args.begin(), args.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{
                         "--app=http://127.0.0.1:47200/", "--user-data-dir=/d/ZAVU/launcher-window",
                         "--window-size=1280,780", "--no-first-run", "--no-default-browser-check",
                         "--disable-features=Translate"}));
}
}  // namespace
