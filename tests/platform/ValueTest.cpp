#include <gtest/gtest.h>

#include <cmath>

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

TEST(ValueTest, DumpsNumbersAndStringsInOneFixedForm) {
    struct Case {
        Value value;
        const char* text;
    };
    const Case cases[] = {
        {Value(1.0), "1.0"},
        {Value(-0.0), "-0.0"},
        {Value(0.1), "0.1"},
        {Value(123.456), "123.456"},
        {Value(-2.5), "-2.5"},
        {Value(1e14), "100000000000000.0"},
        {Value(1e15), "1e+15"},
        {Value(1.5e300), "1.5e+300"},
        {Value(0.0001), "0.0001"},
        {Value(1e-5), "1e-05"},
        {Value(1.5e-7), "1.5e-07"},
        {Value(1.0 / 3.0), "0.3333333333333333"},
        {Value(0.1f), "0.10000000149011612"},
        {Value(std::nan("")), "null"},
        {Value(-9007199254740993LL), "-9007199254740993"},
        {Value(std::string("a\"b\\c\n\t\x01\x7f/")), "\"a\\\"b\\\\c\\n\\t\\u0001\x7f/\""},
        {Value("かな"), "\"かな\""},
        {Value::MakeObject(), "{}"},
        {Value::MakeArray(), "[]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.Dump(), c.text);
        auto back = Value::Parse(c.value.Dump());
        ASSERT_TRUE(back) << c.text;
        if (c.value.IsNumber() && back->IsNumber()) {
            EXPECT_EQ(back->AsNumber(), c.value.AsNumber()) << c.text << " reads back the same";
        }
    }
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
