#include "localapi/json.h"

#include <gtest/gtest.h>

namespace {
TEST(EncodeJSON, EscapesMarkupAndEndsWithLineFeed) {
    const Json v = {{"b", "<a href='x'>&</a>"}, {"a", 1}};
    EXPECT_EQ(encodeJSON(v),
              "{\"b\":\"\\u003ca href='x'\\u003e\\u0026\\u003c/a\\u003e\",\"a\":1}\n");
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
    for (const char* text :
         {"", "{\"a\":", "{\"a\":1", "nope", "{\"a\":1e400", "{\"a\":1e4x}", "{\"a\":--1}",
          "{\"a\":1e400e5}", "{\"a\":01e400}", "{\"a\":1.e400}", "{\"a\":1e400.5}"}) {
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
                    // Two text values: the exact name is still preferred.
                    MemberCase{"{\"dir\":\"exact\",\"DIR\":\"folded\"}", "dir", true, "exact"},
                    MemberCase{"{\"DIR\":null,\"dir\":\"exact\"}", "dir", true, "exact"},
                    // A matching member that is not text spoils the object, exact match or not.
                    MemberCase{"{\"DIR\":1,\"dir\":\"A\"}", "dir", false, ""},
                    MemberCase{"{\"dir\":\"A\",\"Dir\":{\"a\":1}}", "dir", false, ""},
                    MemberCase{"{\"dir\":\"A\",\"dIr\":false}", "dir", false, ""},
                    // Other members may hold any valid JSON, numbers beyond the double range too.
                    MemberCase{"{\"x\":1e400,\"dir\":\"A\"}", "dir", true, "A"},
                    MemberCase{"{\"x\":-1E+999,\"y\":[1e309],\"dir\":\"A\"}", "dir", true, "A"},
                    MemberCase{"{\"x\":1e-400,\"dir\":\"1e400\"}", "dir", true, "1e400"},
                    MemberCase{"{\"x\":\"\\\"1e400\",\"dir\":\"A\"}", "dir", true, "A"},
                    MemberCase{"{\"dir\":1e400}", "dir", false, ""},
                    MemberCase{"{\"dir\":[\"x\"]}", "dir", false, ""}));

TEST(IntegerMember, RefusesFractionsAndOverflow) {
    EXPECT_EQ(*integerMember(*decodeObject("{\"n\":-7}"), "n"), -7);
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":1.5}"), "n"));
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":9223372036854775808}"), "n"));
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":\"1\"}"), "n"));
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":1e400}"), "n"));
    EXPECT_FALSE(integerMember(*decodeObject("{\"n\":2,\"N\":1.5}"), "n"));
    EXPECT_FALSE(boolMember(*decodeObject("{\"b\":true,\"B\":\"x\"}"), "b"));
    EXPECT_EQ(*integerMember(*decodeObject("{\"N\":3,\"n\":4}"), "n"), 4);
}
}  // namespace
