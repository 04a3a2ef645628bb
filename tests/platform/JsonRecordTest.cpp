/*
 * Reads JSON text into plain structs and checks what lands in them. Each struct lists its members
 * in Fields, pairing the JSON key with the variable, and the reader fills them through the visitor
 * it passes in. Text that is not a record at all gives an empty result, while a bad member inside
 * a good record just keeps its default.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/core/JsonRecord.h"

namespace kf {
namespace {

struct Inner {
    int id = 0;
    std::string kana;
    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("kana", kana);
    }
};

// Status, ratio and name start away from zero and empty, so a member that was left alone can be
// told from one that was cleared.
struct Outer {
    bool success = false;
    int status = -1;
    float ratio = 0.5f;
    std::string name = "none";
    std::vector<Inner> data;
    std::vector<std::string> tags;
    Inner auth;
    template <class V>
    void Fields(V& v) {
        v("success", success);
        v("status", status);
        v("ratio", ratio);
        v("name", name);
        v("data", data);
        v("tags", tags);
        v("auth", auth);
    }
};

TEST(JsonRecordTest, FillsByNameAndIgnoresUnknownMembers) {
    auto r = JsonRecord::Read<Outer>(
        R"({"success": true, "status": 401, "ratio": 2, "extra": {"x": 1},
            "data": [{"id": 7, "kana": "ねこ"}, {"id": 8}], "tags": ["a", "b"], "auth": {"id": 3}})");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->success);
    EXPECT_EQ(r->status, 401);
    // The JSON has the integer 2, which a float member accepts.
    EXPECT_FLOAT_EQ(r->ratio, 2.0f);
    ASSERT_EQ(r->data.size(), 2u);
    EXPECT_EQ(r->data[0].kana, "ねこ");
    EXPECT_EQ(r->data[1].id, 8);
    EXPECT_EQ(r->data[1].kana, "");
    EXPECT_EQ(r->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r->auth.id, 3);
}

TEST(JsonRecordTest, MissingAndWrongTypedMembersKeepTheirDefaults) {
    struct Case {
        const char* json;
        int status;
        std::string name;
        bool success;
    };
    // An int refuses the fraction 2.5 but takes 3.0, which is whole. 1e12 is whole too but past
    // the range of int, so status stays -1 while the name beside it is still read.
    for (const Case& c : {
             Case{R"({})", -1, "none", false},
             Case{R"({"status": "401", "name": 5, "success": "true"})", -1, "none", false},
             Case{R"({"status": 2.5, "name": null, "success": 1})", -1, "none", false},
             Case{R"({"status": 1e12, "name": "x"})", -1, "x", false},
             Case{R"({"status": 3.0, "success": true})", 3, "none", true},
             // Numbers no integer holds are refused before any conversion is tried.
             Case{R"({"status": 1e99})", -1, "none", false},
             Case{R"({"status": -1e300})", -1, "none", false},
             Case{R"({"status": 18446744073709551616})", -1, "none", false},
             Case{R"({"status": 2147483648.0})", -1, "none", false},
             Case{R"({"status": -2147483648.0})", INT_MIN, "none", false},
             Case{R"({"status": 2147483647.0})", INT_MAX, "none", false},
         }) {
        auto r = JsonRecord::Read<Outer>(c.json);
        ASSERT_TRUE(r) << c.json;
        EXPECT_EQ(r->status, c.status) << c.json;
        EXPECT_EQ(r->name, c.name) << c.json;
        EXPECT_EQ(r->success, c.success) << c.json;
    }
}

TEST(JsonRecordTest, TextThatIsNotARecordReadsAsNothing) {
    for (const char* text : {"", "not json", "[1,2]", "{\"a\":", "null"})
        EXPECT_FALSE(JsonRecord::Read<Outer>(text)) << text;
    // The outer shape has to match the call: an object is no array, even an empty one.
    EXPECT_FALSE(JsonRecord::ReadArray<Inner>("{}"));
    auto list = JsonRecord::ReadArray<Inner>(R"([{"id": 1}, 5, {"id": 2}])");
    ASSERT_TRUE(list);
    // The 5 is no object, yet it keeps its place as a record of defaults, so the items after it
    // hold their positions.
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[1].id, 0);
    EXPECT_EQ((*list)[2].id, 2);
}

}  // namespace
}  // namespace kf
