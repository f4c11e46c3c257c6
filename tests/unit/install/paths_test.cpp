#include "install/paths.h"

#include <gtest/gtest.h>

TEST(GamePath, RefusesPathsThatLeaveTheInstallDirectory) {
    using namespace std::string_view_literals;
    const std::string_view hostile[] = {
        "",
        "../x",
        "a/../../b",
        "C:\\x",
        "C:/x",
        "\\\\server\\share\\x",
        "/x",
        "a\\..\\..\\b",
        "..",
        "x/..",
        "//x",
        "c:\\Windows\\x",
        "/",
        ".",
        "./",
        "a/./..\\b",
        "NUL",
        "data/con.txt",
        "COM1",
        "lpt9.dat",
        // The system ends a name at a NUL: this one would overwrite config.json.
        "config.json\0x"sv,
        "data/\0"sv,
        "\0"sv,
        "a\tb",
        "data/x\n.pak",
        "\x1f",
        "saves\\\rold",
    };
    for (const auto p : hostile) EXPECT_FALSE(gamePath(p).has_value()) << p;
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
        {"with space.txt", "with space.txt"},
    };
    for (const auto& c : cases) {
        const auto got = gamePath(c.manifest);
        ASSERT_TRUE(got.has_value()) << c.manifest;
        EXPECT_EQ(*got, c.expected) << c.manifest;
    }
}
