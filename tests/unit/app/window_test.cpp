#include "app/window.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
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
