#include "install/paths.h"

#include <gtest/gtest.h>

TEST(GamePath, RefusesPathsThatLeaveTheInstallDirectory) {
    const char* hostile[] = {
        "",           "../x",        "a/../../b", "C:\\x",    "C:/x",      "\\\\server\\share\\x",
        "/x",         "a\\..\\..\\b", "..",        "x/..",     "//x",       "c:\\Windows\\x",
        "/",          ".",           "./",        "a/./..\\b", "NUL",       "data/con.txt",
        "COM1",       "lpt9.dat",
    };
    for (const char* p : hostile) EXPECT_FALSE(gamePath(p).has_value()) << p;
}

TEST(GamePath, JoinsPartsWithTheSystemSeparator) {
    struct Case {
        const char* manifest;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"Game.exe", "Game.exe"},
        {"data/maps/island.pak", std::filesystem::path("data") / "maps" / "island.pak"},
        // "\" separates on every system, so a POSIX install cannot get a name with one.
        {"saves\\extra.dat", std::filesystem::path("saves") / "extra.dat"},
        {"a//b", std::filesystem::path("a") / "b"},
        {"./a", "a"},
        {"console.log", "console.log"},
        {"comet", "comet"},
        {"name.with.dots", "name.with.dots"},
    };
    for (const auto& c : cases) {
        const auto got = gamePath(c.manifest);
        ASSERT_TRUE(got.has_value()) << c.manifest;
        EXPECT_EQ(*got, c.expected) << c.manifest;
    }
}
