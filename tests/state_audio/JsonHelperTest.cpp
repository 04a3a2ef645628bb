// Reading the server's answers: list envelopes, element records, and bodies that are not what
// the game expects.

#include <gtest/gtest.h>

#include <string>

#include "net/AuthResponse.h"
#include "net/DeckDetail.h"
#include "net/GroupDetail.h"
#include "net/JsonHelper.h"
#include "net/SubdeckDetail.h"
#include "net/WordDetail.h"
#include "platform/core/JsonRecord.h"

namespace {

// Shared by two tests. It leaves out "inPlay" and the auth members other than "success", so
// reading it also shows what absent members become.
const std::string WORDS_BODY =
    R"({"auth": {"success": true}, "data": [{"id": 3, "meaning": "cat", "kana": "ねこ", "kanji": "猫"}]})";

// The two readers take the same text independently: FromJson picks out the "data" array and
// AuthFromJson the "auth" object, so neither call depends on the other having run.
TEST(JsonHelperTest, WordListAndItsOutcomeFromOneBody) {
    auto words = JsonHelper::FromJson<WordDetail>(WORDS_BODY);
    ASSERT_TRUE(words.has_value());
    ASSERT_EQ(words->size(), 1u);
    EXPECT_EQ((*words)[0].id, 3);
    EXPECT_EQ((*words)[0].meaning, "cat");
    EXPECT_EQ((*words)[0].kana, "ねこ");
    EXPECT_EQ((*words)[0].kanji, "猫");
    EXPECT_FALSE((*words)[0].inPlay);

    auto auth = JsonHelper::AuthFromJson(WORDS_BODY);
    ASSERT_TRUE(auth.has_value());
    EXPECT_TRUE(auth->success);
    // The body gives no status, so 0 means "not sent" here, not a success code.
    EXPECT_EQ(auth->status, 0);
    EXPECT_EQ(auth->error, "");
    EXPECT_EQ(auth->auth_token, "");
}

// Every member name of every record, as the server writes it.
TEST(JsonHelperTest, EachRecordReadsEveryMemberByItsWireName) {
    // There is no "auth" here, and the list is still read. Most values differ from the member
    // defaults, so a wire name that no longer matches shows up as 0, false or an empty string.
    auto decks = JsonHelper::FromJson<DeckDetail>(R"({"data": [{"id": 7, "count": 120, "name": "JLPT N5",
        "nativeName": "日本語", "author": "Aiko", "type": "Books", "cover_url": "//cdn.example/c.png",
        "isSubdeck": true}]})");
    // Stops the test when the optional is empty or the list has the wrong size, because indexing
    // below would then be undefined behaviour.
    ASSERT_TRUE(decks && decks->size() == 1u);
    const DeckDetail& d = (*decks)[0];
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.count, 120);
    EXPECT_EQ(d.name, "JLPT N5");
    EXPECT_EQ(d.nativeName, "日本語");
    EXPECT_EQ(d.author, "Aiko");
    EXPECT_EQ(d.type, "Books");
    // The address comes through as sent, without a scheme being added.
    EXPECT_EQ(d.cover_url, "//cdn.example/c.png");
    EXPECT_TRUE(d.isSubdeck);

    auto subdecks =
        JsonHelper::FromJson<SubdeckDetail>(R"({"data": [{"id": 4, "word_count": 30, "title": "Food"}]})");
    ASSERT_TRUE(subdecks && subdecks->size() == 1u);
    EXPECT_EQ((*subdecks)[0].id, 4);
    EXPECT_EQ((*subdecks)[0].word_count, 30);
    EXPECT_EQ((*subdecks)[0].title, "Food");

    auto groups = JsonHelper::FromJson<GroupDetail>(
        R"({"data": [{"id": 9, "score": 1840, "word_count": 10}, {"id": 10, "score": 0, "word_count": 6}]})");
    ASSERT_TRUE(groups && groups->size() == 2u);
    EXPECT_EQ((*groups)[0].id, 9);
    EXPECT_EQ((*groups)[0].score, 1840);
    EXPECT_EQ((*groups)[0].word_count, 10);
    EXPECT_EQ((*groups)[1].id, 10);  // array order kept

    // Uses true because false is the default, and would pass even if the member were never read.
    auto words = JsonHelper::FromJson<WordDetail>(R"({"data": [{"id": 1, "inPlay": true}]})");
    ASSERT_TRUE(words && words->size() == 1u);
    EXPECT_TRUE((*words)[0].inPlay);

    // The error code is a string of digits while the status is a number; each is read only in its
    // own type.
    auto outcome = JsonHelper::AuthFromJson(
        R"({"auth": {"success": false, "error": "2000", "status": 401, "auth_token": "t", "decks": 2, "words": 9},
            "data": []})");
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->error, "2000");
    EXPECT_EQ(outcome->status, 401);
    EXPECT_EQ(outcome->auth_token, "t");
    EXPECT_EQ(outcome->decks, 2);
    EXPECT_EQ(outcome->words, 9);

    // This body has its members at the top level with no "auth" envelope, so it is read as a
    // record directly instead of through AuthFromJson.
    auto login = kf::JsonRecord::Read<AuthResponse>(
        R"({"success": false, "error": "2010", "auth_token": "tok", "status": 401, "decks": 5, "words": 210})");
    ASSERT_TRUE(login);
    EXPECT_FALSE(login->success);
    EXPECT_EQ(login->error, "2010");
    EXPECT_EQ(login->auth_token, "tok");
    EXPECT_EQ(login->status, 401);
    EXPECT_EQ(login->decks, 5);
    EXPECT_EQ(login->words, 210);
}

// A readable object without a usable "data" array gives an optional that holds an empty list. A
// caller can tell this from an unreadable body, which gives no value at all.
TEST(JsonHelperTest, ListBodiesThatGiveAnEmptyList) {
    const char* bodies[] = {
        R"({"auth": {"success": true}})",              // no "data"
        R"({"auth": {"success": true}, "data": []})",  // empty list
        R"({"data": {"id": 3}})",                      // "data" not an array
        R"({"data": null})",
    };
    for (const char* body : bodies) {
        auto words = JsonHelper::FromJson<WordDetail>(body);
        ASSERT_TRUE(words.has_value()) << body;
        EXPECT_TRUE(words->empty()) << body;
    }
}

// Both readers need the whole text to parse and its top level to be an object. The last two bodies
// are valid JSON, yet fail on the second condition.
TEST(JsonHelperTest, BodiesThatCannotBeReadGiveNothing) {
    const char* bodies[] = {
        "",                                          // failed connection
        "<html>502 Bad Gateway</html>",              // not JSON
        R"({"auth": {"success": true}, "data": [)",  // cut short
        R"([{"id": 3}])",                            // a bare array, not the envelope
        "\"data\"",
    };
    for (const char* body : bodies) {
        EXPECT_FALSE(JsonHelper::FromJson<WordDetail>(body).has_value()) << body;
        EXPECT_FALSE(JsonHelper::AuthFromJson(body).has_value()) << body;
    }
}

// Once the outer object parses, AuthFromJson does return a record, even when "auth" is missing, a
// string or an array. Callers must therefore check success as well as has_value; the defaults make
// such a record a failure with status 0.
TEST(JsonHelperTest, MissingOrMistypedAuthReadsAsAFailure) {
    const char* bodies[] = {
        R"({"data": [{"id": 3}]})",
        R"({"auth": "yes", "data": []})",
        R"({"auth": [true]})",
    };
    for (const char* body : bodies) {
        auto auth = JsonHelper::AuthFromJson(body);
        ASSERT_TRUE(auth.has_value()) << body;
        EXPECT_FALSE(auth->success) << body;
        EXPECT_EQ(auth->status, 0) << body;
    }
}

// A bad member costs only itself: the first record loses its id and kana but keeps its meaning and
// kanji. The unknown "level" is ignored.
TEST(JsonHelperTest, WrongTypedOrOutOfRangeMembersKeepTheirDefaultsAndTheRestIsRead) {
    auto words = JsonHelper::FromJson<WordDetail>(R"({"data": [
        {"id": "3", "meaning": "cat", "kana": 12, "kanji": "猫", "inPlay": "no", "level": 4},
        {"id": 4294967296, "meaning": null, "kana": "いぬ"},
        {"id": 2.5, "kana": "とり"},
        {"id": 6.0, "kana": "うま"},
        7
    ]})");
    ASSERT_TRUE(words.has_value());
    // Bad elements keep their place, so five go in and five come out, and the bare 7 becomes a
    // record of defaults.
    ASSERT_EQ(words->size(), 5u);
    EXPECT_EQ((*words)[0].id, 0);
    EXPECT_EQ((*words)[0].meaning, "cat");
    EXPECT_EQ((*words)[0].kana, "");
    EXPECT_EQ((*words)[0].kanji, "猫");
    EXPECT_FALSE((*words)[0].inPlay);
    EXPECT_EQ((*words)[1].id, 0);  // past 32 bits
    EXPECT_EQ((*words)[1].meaning, "");
    EXPECT_EQ((*words)[1].kana, "いぬ");
    EXPECT_EQ((*words)[2].id, 0);  // not a whole number
    // 6.0 is accepted because its value is whole, although it is written with a decimal point.
    EXPECT_EQ((*words)[3].id, 6);
    EXPECT_EQ((*words)[4].id, 0);  // an element that is not a record
    EXPECT_EQ((*words)[4].kana, "");

    // No conversion between types takes place: 1 is not taken as true, "401" is not parsed into a
    // number and 2000 is not turned into text.
    auto auth = JsonHelper::AuthFromJson(R"({"auth": {"success": 1, "status": "401", "error": 2000}})");
    ASSERT_TRUE(auth.has_value());
    EXPECT_FALSE(auth->success);
    EXPECT_EQ(auth->status, 0);
    EXPECT_EQ(auth->error, "");
}

// Nothing in a body says which record type it holds, so reading words as decks succeeds. Only "id"
// matches by name, giving 3 in both, and the other deck members stay at their defaults. Choosing
// the right type is up to the caller.
TEST(JsonHelperTest, OneBodyReadAsDecksAndAsWordsSharesOnlyTheIds) {
    auto decks = JsonHelper::FromJson<DeckDetail>(WORDS_BODY);
    auto words = JsonHelper::FromJson<WordDetail>(WORDS_BODY);
    ASSERT_TRUE(decks && words);
    ASSERT_EQ(decks->size(), 1u);
    EXPECT_EQ((*decks)[0].id, (*words)[0].id);
    EXPECT_EQ((*decks)[0].name, "");
    EXPECT_EQ((*decks)[0].count, 0);
    EXPECT_EQ((*decks)[0].cover_url, "");
}

}  // namespace
