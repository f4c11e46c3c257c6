#include "localapi/json.h"

#include <gtest/gtest.h>

namespace {
TEST(EncodeJSON, EscapesMarkupAndEndsWithLineFeed) {
    const Json v = {{"b", "<a href='x'>&</a>"}, {"a", 1}};
    EXPECT_EQ(encodeJSON(v), "{\"b\":\"\\u003ca href='x'\\u003e\\u0026\\u003c/a\\u003e\",\"a\":1}\n");
}

TEST(EncodeJSON, ReplacesInvalidUtf8InsteadOfThrowing) {
    const Json v = {{"s", std::string("ok\xff")}};
    EXPECT_EQ(encodeJSON(v), "{\"s\":\"ok\xEF\xBF\xBD\"}\n");
}

TEST(DecodeJSON, TakesTheFirstValueOnly) {
    auto v = decodeJSON("{\"a\":1} trailing garbage");
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["a"], 1);
}

TEST(DecodeJSON, RefusesCutOffAndEmptyInput) {
    for (const char* text : {"", "{\"a\":", "{\"a\":1", "nope"}) {
        EXPECT_FALSE(decodeJSON(text)) << text;
    }
}

TEST(DecodeObject, NullIsEmptyAndOtherValuesAreRefused) {
    auto null = decodeObject("null");
    ASSERT_TRUE(null);
    EXPECT_TRUE(null->empty());
    EXPECT_FALSE(decodeObject("[1]"));
    EXPECT_FALSE(decodeObject("\"x\""));
}

struct MemberCase {
    const char* json;
    const char* name;
    bool ok;
    const char* value;
};

class TextMemberTest : public testing::TestWithParam<MemberCase> {};

TEST_P(TextMemberTest, MatchesNamesAndTypes) {
    const auto& c = GetParam();
    auto obj = decodeObject(c.json);
    ASSERT_TRUE(obj);
    auto got = textMember(*obj, c.name);
    ASSERT_EQ(got.has_value(), c.ok);
    if (c.ok) {
        EXPECT_EQ(*got, c.value);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextMemberTest,
    testing::Values(MemberCase{"{\"dir\":\"x\"}", "dir", true, "x"},
                    MemberCase{"{\"DIR\":\"x\"}", "dir", true, "x"},
                    // An exact match wins over an earlier case-folded one.
                    MemberCase{"{\"Dir\":\"folded\",\"dir\":\"exact\"}", "dir", true, "exact"},
                    MemberCase{"{}", "dir", true, ""},
                    MemberCase{"{\"dir\":null}", "dir", true, ""},
                    MemberCase{"{\"dir\":5}", "dir", false, ""},
                    MemberCase{"{\"dir\":[\"x\"]}", "dir", false, ""}));

TEST(IntegerMember, RefusesFractionsAndOverflow) {
    EXPECT_EQ(*integerMember(*decodeObject("{\"n\":-7}"), "n"), -7);
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":1.5}"), "n"));
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":9223372036854775808}"), "n"));
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":\"1\"}"), "n"));
}
}  // namespace
