#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <thread>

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

// The reader's grammar, edge by edge: what it reads, as what, and what it refuses.
TEST(ValueTest, ReadsExactlyTheJsonGrammar) {
    struct Case {
        std::string text;
        const char* dump;  // nullptr: refused
    };
    const Case cases[] = {
        {" {\"a\" : [ 1 , 2 ] , \"b\":{ }, \"c\":[ ]}\r\n\t", R"({"a":[1,2],"b":{},"c":[]})"},
        {"\xEF\xBB\xBF[1]", "[1]"},  // a byte order mark at the very start
        {"{\"a\":1,\"b\":2,\"a\":3}", R"({"a":3,"b":2})"},
        // Integers that fit 64 signed bits stay integers; past them they are doubles.
        {"[9223372036854775807,-9223372036854775808]", "[9223372036854775807,-9223372036854775808]"},
        {"9223372036854775808", "9.223372036854776e+18"},
        {"-9223372036854775809", "-9.223372036854776e+18"},
        {"18446744073709551616", "1.8446744073709552e+19"},
        {"[-0,-0.0,1E2,1.5e+3,25e-1,0.5]", "[0,-0.0,100.0,1500.0,2.5,0.5]"},
        {"[1e-400,-1e-400]", "[0.0,-0.0]"},  // too small reads as zero
        {"\"\\u00e9\\ud83d\\ude00\\/\\\"\\\\\\b\\f\\n\\r\\t\"", "\"é😀/\\\"\\\\\\b\\f\\n\\r\\t\""},
        {"\"\\u0000\"", "\"\\u0000\""},
        {"[true,false,null]", "[true,false,null]"},
        {std::string("[1]\0[2", 6), "[1]"},  // a NUL byte ends the text
        {std::string("[1\0]", 4), nullptr},
        {std::string("\"a\0b\"", 5), nullptr},
        {"", nullptr},
        {"  ", nullptr},
        {"[1,]", nullptr},
        {"{\"a\":1,}", nullptr},
        {"[01]", nullptr},
        {"[1.]", nullptr},
        {"[.5]", nullptr},
        {"[+1]", nullptr},
        {"[-]", nullptr},
        {"[1e]", nullptr},
        {"[1e+]", nullptr},
        {"1e400", nullptr},  // too large for a double
        {"[tru]", nullptr},
        {"nul", nullptr},
        {"NaN", nullptr},
        {"[1] x", nullptr},
        {"[1 2]", nullptr},
        {"{1:2}", nullptr},
        {"{\"a\" 1}", nullptr},
        {"{\"a\":}", nullptr},
        {"\"\\ud800\"", nullptr},  // a surrogate half alone
        {"\"\\udc00\"", nullptr},
        {"\"\\ud800\\u0041\"", nullptr},
        {"\"\\u00g0\"", nullptr},
        {"\"\\x\"", nullptr},
        {"\"a\nb\"", nullptr},  // control characters must be escaped
        {"\"abc", nullptr},
        {"[1]\xEF\xBB\xBF", nullptr},
        {"\xEF\xBB[1]", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        const auto v = Value::Parse(c.text, &error);
        if (c.dump) {
            ASSERT_TRUE(v) << error;
            EXPECT_EQ(v->Dump(), c.dump);
        } else {
            EXPECT_FALSE(v) << v->Dump();
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_TRUE(Value::Parse("9223372036854775807")->IsInt());
    EXPECT_FALSE(Value::Parse("9223372036854775808")->IsInt());
    EXPECT_TRUE(Value::Parse("-0")->IsInt());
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

std::string Nested(int depth, const std::string& open, const std::string& close,
                   const std::string& inside = "") {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += open;
    text += inside;
    for (int i = 0; i < depth; ++i)
        text += close;
    return text;
}

TEST(ValueTest, NestingDeeperThanTheLimitIsRefusedWithoutRecursing) {
    constexpr int LIMIT = Value::MAX_DEPTH;
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    } cases[] = {
        {"arrays at the limit", Nested(LIMIT, "[", "]"), true},
        {"arrays one past", Nested(LIMIT + 1, "[", "]"), false},
        {"objects at the limit", Nested(LIMIT, "{\"a\":", "}", "0"), true},
        {"objects one past", Nested(LIMIT + 1, "{\"a\":", "}", "0"), false},
        // About 100 KB, the shape of a hostile words body; once enough to overflow the stack.
        {"fifty thousand arrays", Nested(50000, "[", "]"), false},
        {"deep inside a words body",
         R"({"auth":{"success":true},"data":[{"id":1,"kana":)" + Nested(200000, "[", "]") + "}]}", false},
        {"deep and never closed", std::string(300000, '['), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto v = Value::Parse(c.text, &error);
        EXPECT_EQ(v.has_value(), c.readable) << error;
        EXPECT_EQ(error.empty(), c.readable);
    }
    std::string error;
    Value::Parse(Nested(LIMIT + 1, "[", "]"), &error);
    EXPECT_NE(error.find("nested deeper than 128"), std::string::npos) << error;
}

// Member name "k<i>". Appended rather than Key(i): gcc 12 at -O3 warns falsely
// (-Wrestrict) about that concatenation.
std::string Key(int i) {
    std::string key = "k";
    key += std::to_string(i);
    return key;
}

// One object with a great many members must be read, searched and written in time that grows
// with its size: a hostile body of 16 MiB holds about a million of them.
TEST(ValueTest, LargeObjectsFindEveryMemberAndKeepTheirOrder) {
    constexpr int COUNT = 200000;
    std::string text = "{";
    for (int i = 0; i < COUNT; ++i) {
        text += '"';
        text += Key(i);
        text += "\":";
        text += std::to_string(i);
        text += ',';
    }
    // A repeated name keeps its first place and takes the last value.
    text += "\"k7\":\"again\"}";
    auto v = Value::Parse(text);
    ASSERT_TRUE(v);
    ASSERT_EQ(v->Size(), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i) {
        const Value* member = v->Find(Key(i));
        ASSERT_NE(member, nullptr) << i;
        if (i != 7) {
            ASSERT_EQ(member->AsInt(-1), i);
        }
    }
    EXPECT_EQ(v->Find("k7")->AsString(), "again");
    EXPECT_EQ(v->Find(Key(COUNT)), nullptr);
    EXPECT_EQ(v->Fields()[7].first, "k7");
    EXPECT_EQ(v->Fields()[COUNT - 1].first, Key(COUNT - 1));

    // Built member by member, copied, and changed in the copy only.
    Value built = Value::MakeObject();
    for (int i = COUNT - 1; i >= 0; --i)
        built.Set(Key(i), i);
    Value copy = built;
    copy.Set("k5", "changed");
    copy.Set("extra", true);
    EXPECT_EQ(built.Find("k5")->AsInt(), 5);
    EXPECT_EQ(built.Find("extra"), nullptr);
    EXPECT_EQ(copy.Find("k5")->AsString(), "changed");
    EXPECT_EQ(copy.Size(), static_cast<std::size_t>(COUNT) + 1);
    EXPECT_EQ(Value::Parse(built.Dump())->Fields().front().first, Key(COUNT - 1));
    EXPECT_EQ(*Value::Parse(built.Dump()), built);
}

// A huge array (a million items, past the size that gets large pages) has a block of the arena to
// itself; it too is kept whole after its tree is gone.
TEST(ValueTest, AHugeReadArrayOutlivesItsTree) {
    constexpr int COUNT = 1 << 20;
    std::string text = R"({"list":[)";
    for (int i = 0; i < COUNT; ++i) {
        if (i) text += ',';
        text += std::to_string(i % 100);
    }
    text += R"(],"after":"a string past the short-string room"})";
    auto root = Value::Parse(text);
    ASSERT_TRUE(root);
    ASSERT_NE(root->Find("list")->Items().get_allocator().Arena(), nullptr);
    Value list = std::move(*root->Find("list"));
    root.reset();
    list.Push("pushed");
    ASSERT_EQ(list.Size(), static_cast<std::size_t>(COUNT) + 1);
    for (int i = 0; i < COUNT; ++i)
        ASSERT_EQ(list[i].AsInt(-1), i % 100);
    EXPECT_EQ(list[COUNT].AsString(), "pushed");
}

// A read tree with thousands of arrays keeps their items in one arena. Its parts must stay whole
// however they leave it: moved out and kept after the tree is gone, copied, grown afterwards, and
// grown and let go on two threads at once.
TEST(ValueTest, PartsOfAReadTreeOutliveItAndGrowOnAnyThread) {
    constexpr int COUNT = 2000;
    // Strings past the short-string room, so a part that lost its items shows as garbage.
    auto item = [](int side, int i) {
        return "side " + std::to_string(side) + ", item number " + std::to_string(i);
    };
    // {"k0":["side 0, item number 0"],"k1":[...],...}
    auto side = [&](int which) {
        std::string text = "{";
        for (int i = 0; i < COUNT; ++i)
            text += (i ? ",\"" : "\"") + Key(i) + "\":[\"" + item(which, i) + "\"]";
        return text + "}";
    };
    const std::string text = R"({"a":)" + side(0) + R"(,"b":)" + side(1) + "}";
    auto root = Value::Parse(text);
    ASSERT_TRUE(root);
    // The case this test is about: past the first few, arrays in an arena.
    ASSERT_NE(root->Find("a")->Find(Key(COUNT - 1))->Items().get_allocator().Arena(), nullptr);
    ASSERT_NE(root->Find("b")->Find(Key(0))->Items().get_allocator().Arena(), nullptr);
    const Value copy = *root;

    Value a = std::move(*root->Find("a"));
    Value b = std::move(*root->Find("b"));
    root.reset();
    ASSERT_EQ(a.Size(), static_cast<std::size_t>(COUNT));
    for (int i = 0; i < COUNT; ++i)
        ASSERT_EQ((*a.Find(Key(i)))[0].AsString(), item(0, i)) << i;
    EXPECT_EQ(copy.Dump(), text);

    // Each thread grows every array of its side, checks it against a copy grown on the heap,
    // then lets the side go. A few rounds, as two threads racing for room may not meet at once.
    constexpr int GROWN = 100;
    auto grow = [&](Value part, int which, std::latch& start, bool& same) {
        start.arrive_and_wait();
        for (int i = 0; i < COUNT; ++i) {
            Value& inner = *part.Find(Key(i));
            Value expected = inner;
            for (int k = 0; k < GROWN; ++k) {
                inner.Push(k);
                expected.Push(k);
            }
            if (!(inner == expected)) return;
        }
        for (int i = 0; i < COUNT; ++i) {
            const Value& inner = *part.Find(Key(i));
            if (inner[0].AsString() != item(which, i) || inner[GROWN].AsInt() != GROWN - 1) return;
        }
        same = true;
    };
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            root = Value::Parse(text);
            a = std::move(*root->Find("a"));
            b = std::move(*root->Find("b"));
            root.reset();
        }
        std::latch start(2);
        bool sameA = false;
        bool sameB = false;
        std::thread other(grow, std::move(b), 1, std::ref(start), std::ref(sameB));
        grow(std::move(a), 0, start, sameA);
        other.join();
        EXPECT_TRUE(sameA);
        EXPECT_TRUE(sameB);
    }
}

}  // namespace
}  // namespace kf
