#include "install/manifest.h"

#include <gtest/gtest.h>

// The launcher's own shape takes a quick road; every other shape must read the same
// as the general rules give it.
TEST(ParseManifest, ReadsEveryShapeByTheSameRules) {
    struct Case {
        const char* text;
        bool ok;
        const char* version;
        int files;  // -1: no list
        std::int64_t total;
        const char* firstPath;
        std::int64_t firstSize;
    };
    const Case cases[] = {
        {R"({"version":"1","files":[{"path":"a","size":3,"sha256":"x"}],"total":3})", true, "1", 1, 3, "a", 3},
        {R"({"Version":"1","FILES":[{"Path":"a","SIZE":3}]})", true, "1", 1, 0, "a", 3},
        {R"({"version":"1","files":null,"total":0})", true, "1", -1, 0, "", 0},
        {R"({"version":"1","files":[null,{"path":"b"}]})", true, "1", 2, 0, "", 0},
        {R"({"version":"1","extra":{"deep":[1,2,{"x":null}]},"files":[]})", true, "1", 0, 0, "", 0},
        {R"({"version":"old","version":"new"})", true, "new", -1, 0, "", 0},
        {R"({"version":"1","files":[]} trailing text)", true, "1", 0, 0, "", 0},
        {R"({"files":[{"path":"a","size":-1}]})", true, "", 1, 0, "a", -1},
        {R"(null)", true, "", -1, 0, "", 0},
        {R"({"version":7})", false, "", -1, 0, "", 0},
        {R"({"files":{}})", false, "", -1, 0, "", 0},
        {R"({"files":[{"size":1.5}]})", false, "", -1, 0, "", 0},
        {R"({"files":[{"size":18446744073709551615}]})", false, "", -1, 0, "", 0},
        {R"({"files":[5]})", false, "", -1, 0, "", 0},
        {R"({"version":"1","files":[)", false, "", -1, 0, "", 0},
        {R"([])", false, "", -1, 0, "", 0},
    };
    for (const auto& c : cases) {
        const auto m = parseManifest(c.text);
        ASSERT_EQ(m.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(m->version, c.version) << c.text;
        EXPECT_EQ(m->total, c.total) << c.text;
        ASSERT_EQ(m->files ? static_cast<int>(m->files->size()) : -1, c.files) << c.text;
        if (c.files > 0) {
            EXPECT_EQ(m->files->front().path, c.firstPath) << c.text;
            EXPECT_EQ(m->files->front().size, c.firstSize) << c.text;
        }
    }
}

TEST(ParseManifest, ReadsBackWhatItWrites) {
    Manifest m{.version = "2<&>", .files = std::vector<FileEntry>{{"a/b", 4, "ab"}, {"c", 0, ""}}, .total = 4};
    const auto back = parseManifest(encodeManifest(m));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->version, m.version);
    ASSERT_EQ(back->files->size(), 2u);
    EXPECT_EQ(back->files->at(0).path, "a/b");
    EXPECT_EQ(back->files->at(1).sha256, "");
    EXPECT_EQ(back->total, 4);
}
