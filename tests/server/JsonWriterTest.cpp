// Answers written by JsonWriter read exactly as the document writer would have written them.
#include "JsonWriter.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kanafall::test {
namespace {

using kanafall::server::JsonWriter;
using nlohmann::json;

std::string Dumped(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(JsonWriterTest, TextIsWrittenByteForByteAsTheDocumentWriterDoes) {
    for (const std::string& text : {
             std::string(""),
             std::string("hello"),
             std::string("こんにちは 猫 ー"),
             std::string("Katakana Café"),
             std::string("a \"quoted\" word"),
             std::string("back\\slash"),
             std::string("line\nbreak\ttab\r\b\f"),
             std::string("\x01\x1f control"),
             std::string("del \x7f kept"),
             std::string("\xF0\x9F\x8E\xB5 beyond the basic plane"),
             std::string("lone \x80 continuation"),
             std::string("cut \xE3\x81"),
             std::string("overlong \xC0\x80"),
             std::string("surrogate \xED\xA0\x80"),
             std::string("past the end \xF4\x90\x80\x80"),
             std::string("\xFF"),
         }) {
        JsonWriter out;
        out.Value(text);
        // A mismatch also prints the text with non-ASCII characters escaped, so that the failing
        // case can be recognised.
        EXPECT_EQ(out.Text(), Dumped(json(text)))
            << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
    }
}

TEST(JsonWriterTest, NestedRecordsMatchTheDocument) {
    JsonWriter out;
    // nlohmann::json keeps object keys sorted, while the writer is compared on the order of its
    // calls. Keys must therefore be written alphabetically here: auth, data, empty, and id,
    // inPlay, kana inside a record.
    out.BeginObject().Key("auth").BeginObject();
    out.Member("error", "").Member("status", 200).Member("success", true).EndObject();
    out.Key("data").BeginArray();
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; a writer that went through one
    // would print a different number.
    for (int64_t id : {int64_t{1}, int64_t{-2}, int64_t{9007199254740993}}) {
        out.BeginObject().Member("id", id).Member("inPlay", false).Member("kana", "ねこ").EndObject();
    }
    out.EndArray().Key("empty").BeginArray().EndArray().EndObject();
    json expected = {{"auth", {{"error", ""}, {"status", 200}, {"success", true}}},
                     {"data", json::array()},
                     {"empty", json::array()}};
    for (int64_t id : {int64_t{1}, int64_t{-2}, int64_t{9007199254740993}})
        expected["data"].push_back({{"id", id}, {"inPlay", false}, {"kana", "ねこ"}});
    EXPECT_EQ(out.Text(), Dumped(expected));
}

}  // namespace
}  // namespace kanafall::test
