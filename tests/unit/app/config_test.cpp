#include "app/config.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {
TEST(DataRoot, PrefersTheSettingThenTheCacheThenTemp) {
    EXPECT_EQ(resolveDataRoot("/x", fs::path("/cache"), "/tmp"), fs::path("/x") / "ZAVU");
    EXPECT_EQ(resolveDataRoot("", fs::path("/cache"), "/tmp"), fs::path("/cache") / "ZAVU");
    EXPECT_EQ(resolveDataRoot("", std::nullopt, "/tmp"), fs::path("/tmp") / "ZAVU");
    // Hebrew letters survive the trip through UTF-8.
    EXPECT_EQ(pathToUtf8(resolveDataRoot("/נתונים", std::nullopt, "/tmp")), "/נתונים/ZAVU");
}
}  // namespace
