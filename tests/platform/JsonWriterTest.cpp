/*
 * Checks the streaming JSON writer against text obtained in other ways: the dump of a Value tree
 * built from the same items, a literal for nested shapes, and a simple byte-by-byte escaper. The
 * writer appends to a string the caller owns, and its Begin, Key, Set, Put and End calls have to
 * nest as the JSON does. The text is read only after Finish or once the writer's scope has ended.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/core/JsonWriter.h"
#include "platform/core/Value.h"

namespace kf {
namespace {

// Whatever a member is given as, the writer writes the text a Value made from it dumps.
TEST(JsonWriterTest, WritesWhatTheSameValuesDump) {
    std::string text;
    JsonWriter out(text);
    Value tree = Value::MakeObject();
    // Gives one item to both sides under the same name and in the same order, since the two texts
    // are compared whole.
    auto both = [&](const char* name, const auto& item) {
        out.Set(name, item);
        tree.Set(name, Value(item));
    };
    out.BeginObject();
    both("bool", true);
    both("int", -7);
    both("small", std::uint8_t{200});
    // One past 2^53 in size, which a double cannot hold, so a detour through double would change
    // the last digit.
    both("long", std::int64_t{-9007199254740993});
    both("unsigned", 4000000000u);
    both("huge", std::numeric_limits<std::uint64_t>::max());
    both("float", 0.1f);
    both("whole float", 6.0f);
    both("negative zero", -0.0);
    both("largest plain", 999999999999999.0);
    both("first with exponent", 1e15);
    both("tiny", 1.5e-7);
    both("fraction", -2.5);
    both("not a number", std::numeric_limits<double>::quiet_NaN());
    both("literal", "lightning");
    both("string", std::string("a\"b\\c\n\t\x01\x7f/"));
    both("view", std::string_view("かな"));
    // E3 81 begins a three-byte character whose last byte is absent. The pair is replaced by a
    // single U+FFFD, the bytes EF BF BD.
    both("broken after ASCII", std::string("ab\"\xE3\x81"));
    // The literal is split because c and d are hex digits and would otherwise be read as part of
    // the escape before them.
    both("broken first", std::string("\xE3\x81"
                                     "cd\n"));
    both("broken after kana", std::string("かな\xFF\t"));
    both("floats", std::vector<float>{1.0f, 0.2f, -3.5f});
    both("names", std::vector<std::string>{"き", "って"});
    both("empty list", std::vector<int>{});
    both("map", std::map<std::string, int>{{"b", 2}, {"a", 1}});
    Value nested = Value::MakeObject();
    nested.Set("list", Value(std::vector<int>{1, 2}));
    nested.Set("none", Value());
    both("tree", nested);
    out.EndObject();
    out.Finish();
    EXPECT_EQ(text, tree.Dump());
    // Broken UTF-8 is mended as the JSON library mends it, wherever the bad bytes sit.
    EXPECT_EQ(Value(std::string("ab\"\xE3\x81")).Dump(), "\"ab\\\"\xEF\xBF\xBD\"");
    EXPECT_EQ(Value(std::string("\xE3\x81"
                                "cd\n"))
                  .Dump(),
              "\"\xEF\xBF\xBD"
              "cd\\n\"");
    EXPECT_EQ(Value(std::string("かな\xFF\t")).Dump(), "\"かな\xEF\xBF\xBD\\t\"");
    // The bad byte is at index 12, inside the second eight-byte word of the string, with plain
    // bytes on both sides of it.
    EXPECT_EQ(Value(std::string(12, 'a') + "\xFF" + std::string(9, 'b')).Dump(),
              "\"" + std::string(12, 'a') + "\xEF\xBF\xBD" + std::string(9, 'b') + "\"");
}

TEST(JsonWriterTest, PartsItemsAndMembersAtEveryDepth) {
    std::string text;
    JsonWriter out(text);
    out.BeginArray();
    // Empty containers come first: closing one must still count as an item of the outer array, or
    // the comma before the next would be lost.
    out.BeginObject();
    out.EndObject();
    out.BeginArray();
    out.EndArray();
    out.BeginObject();
    out.Set("a", 1);
    // Key writes the name alone, and the array begun next is its value, so no comma may come
    // between them.
    out.Key("b");
    out.BeginArray();
    out.Put(nullptr);
    out.BeginArray();
    out.Put(false);
    out.Put("x");
    out.EndArray();
    out.EndArray();
    out.Set("c", Value::MakeArray());
    out.EndObject();
    out.Put(2.5);
    out.EndArray();
    out.Finish();
    EXPECT_EQ(text, R"([{},[],{"a":1,"b":[null,[false,"x"]],"c":[]},2.5])");
}

// Plain runs are found eight bytes at a time: a byte that needs escaping, or the first byte past
// ASCII, is found wherever it sits in the word, and long text grows the buffer as it goes.
TEST(JsonWriterTest, EscapesEveryByteWhereverItSits) {
    // The expected text, built one byte at a time. The bytes of a kana match no case and pass
    // through unchanged.
    auto escaped = [](const std::string& s) {
        std::string e = "\"";
        for (char c : s) {
            if (c == '"' || c == '\\') {
                e += '\\';
                e += c;
            } else if (c == '\n') {
                e += "\\n";
            } else if (c == '\x01') {
                e += "\\u0001";
            } else {
                e += c;
            }
        }
        return e + '"';
    };
    std::string all = "[";
    // The string already holds a bracket, which has to survive: the writer adds to the text and
    // does not clear it.
    std::string text = "[";
    {
        // Finish is not called here; the writer's scope ends before the text is compared.
        JsonWriter out(text);
        out.BeginArray();
        bool first = true;
        for (const char* odd : {"\"", "\\", "\n", "\x01", "か"}) {
            // Twenty places cover each offset in two whole words and the four bytes left over.
            for (std::size_t at = 0; at < 20; ++at) {
                std::string s(20, 'a');
                s.replace(at, 1, odd);
                out.Put(s);
                if (!first) all += ',';
                all += escaped(s);
                first = false;
            }
        }
        out.Put(std::string(5000, 'z'));
        out.EndArray();
    }
    EXPECT_EQ(text, "[" + all + ",\"" + std::string(5000, 'z') + "\"]") << "after what the string held";
}

}  // namespace
}  // namespace kf
