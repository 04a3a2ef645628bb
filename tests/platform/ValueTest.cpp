#include <gtest/gtest.h>

#include "platform/core/Utf8.h"
#include "platform/core/Value.h"

namespace kf {
namespace {

TEST(ValueTest, ParsesAndDumpsKeepingMemberOrder) {
    auto v = Value::Parse(R"({"b": 1, "a": [true, 2.5, "x"], "n": null})");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Dump(), R"({"b":1,"a":[true,2.5,"x"],"n":null})");
    EXPECT_EQ(v->Find("b")->AsInt(), 1);
    EXPECT_EQ((*v->Find("a"))[2].AsString(), "x");
    EXPECT_TRUE((*v->Find("a"))[9].IsNull());
}

TEST(ValueTest, BrokenTextIsReportedOrMendedNeverThrown) {
    std::string error;
    EXPECT_FALSE(Value::Parse("{\"a\":", &error));
    EXPECT_FALSE(error.empty());
    // A kana string cut in the middle of a character still reads, the bad bytes replaced.
    std::string cut = "{\"kana\":\"\xE3\x81\"}";
    auto v = Value::Parse(cut);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Find("kana")->AsString(), "\xEF\xBF\xBD\xEF\xBF\xBD");
    Value s(std::string("\xE3\x81"));
    EXPECT_TRUE(Utf8::IsValid(s.Dump()));
}

TEST(ValueTest, Utf8CharactersSplitMultibyteTextAndReplaceBadBytes) {
    EXPECT_EQ(Utf8::Characters("きって"), (std::vector<std::string>{"き", "っ", "て"}));
    EXPECT_EQ(Utf8::Characters("a\xFF"
                               "b"),
              (std::vector<std::string>{"a", "\xEF\xBF\xBD", "b"}));
    EXPECT_FALSE(Utf8::IsValid("\xC0\xAF"));  // overlong '/'
    EXPECT_TRUE(Utf8::IsValid("ラーメン"));
}

}  // namespace
}  // namespace kf
