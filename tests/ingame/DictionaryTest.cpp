// The dictionary of a paused game: the sort keys, the order of the meanings, and the rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ingame/ButtonControls.h"
#include "ingame/DictionaryScroll.h"
#include "platform/core/ui/Label.h"
#include "platform/core/ui/ScrollArea.h"
#include "platform/driver/Driver.h"
#include "platform/icu/IcuCollator.h"
#include "tests/ingame/GameFixture.h"

namespace {

using kf::test::GameFixture;

// Fills in only the two fields these tests look at. Records that differ only in kana let a test
// tell equal meanings apart.
WordRecord Record(std::string meaning, std::string kana = "") {
    WordRecord r;
    r.meaning = std::move(meaning);
    r.kana = std::move(kana);
    return r;
}

// Reduces the records to their meanings so that a whole order can be compared, and printed on
// failure, at once.
std::vector<std::string> Meanings(const std::vector<WordRecord>& records) {
    std::vector<std::string> out;
    for (const WordRecord& r : records)
        out.push_back(r.meaning);
    return out;
}

TEST(Dictionary, SortKeysLoseTheirBracketsAndEveryToAndToBe) {
    // Only opening brackets are dropped, so "(to) go" keeps its ")". Each removal needs its
    // trailing space: "to be or not to be" loses "to be " at the front, then "to ", while the
    // final "to be" has no space after it and keeps its "be". If "to " were removed first, "to be
    // happy" would become "be happy".
    struct Case {
        const char* meaning;
        const char* key;
    } cases[] = {
        {"(to) go", "to) go"},          // nothing is left at that place that reads "to "
        {"potato salad", "potasalad"},  // "to " goes in the middle of a word too
        {"[formal] greeting", "formal] greeting"},
        {"to be happy", "happy"},  // the longer removal first
        {"to eat", "eat"},
        {"to be or not to be", "or not be"},
        {"apple", "apple"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DictionaryScroll::SortKey(c.meaning), c.key) << c.meaning;
}

TEST(Dictionary, MeaningsSortAlphabeticallyByKeyWithEqualKeysInListOrder) {
    std::vector<WordRecord> list = {
        Record("(to) go"),       Record("potato salad"),  Record("[formal] greeting"),
        Record("to be happy"),   Record("to eat"),        Record("Banana"),
        Record("apple"),         Record("eat", "たべる"), Record("banana"),
        Record("to eat", "くう")};
    // "Banana" stands before "banana" in the list but comes after it in the result, so that pair
    // is ordered by the collator and not by list position.
    std::vector<WordRecord> sorted = DictionaryScroll::Alphabetize(list, kf::IcuCollator());
    // By letters first: case only parts words that are otherwise equal, small letters first.
    EXPECT_EQ(Meanings(sorted),
              (std::vector<std::string>{"apple", "banana", "Banana", "to eat", "eat", "to eat",
                                        "[formal] greeting", "to be happy", "potato salad", "(to) go"}));
    // "to eat", "eat" and "to eat" share the key "eat": they keep the list's order.
    EXPECT_EQ(sorted[3].kana, "");
    // Two of the three records with the key "eat" have the same meaning as well, so only the kana
    // shows that none of them changed places.
    EXPECT_EQ(sorted[4].kana, "たべる");
    EXPECT_EQ(sorted[5].kana, "くう");
}

class DictionaryOverlay : public GameFixture {};

// Opens the list through the real buttons and compares each row's text and place with a list
// sorted separately here.
TEST_F(DictionaryOverlay, ListsEveryWordOfTheGameOneRowEach) {
    Start(true, 25);
    ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
    ASSERT_TRUE(engine.Tap(*engine.Find("PauseOverlay(Clone)/Dictionary Button")));
    DictionaryScroll* list = DictionaryScroll::dictionary.Get();
    ASSERT_NE(list, nullptr);
    kf::Object* content = list->scrollContent.Get();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->Name(), "DictionaryContent");
    // 25 rows of 105 units each make 2625. The scroll area must report the same height, or it
    // would stop short of the last row or run past it.
    EXPECT_EQ(content->Size().y, 2625.0f);
    EXPECT_EQ(list->Obj().GetComponent<kf::ScrollArea>()->ContentSize().y, 2625.0f);

    std::vector<WordRecord> expected = DictionaryScroll::Alphabetize(Bank().wordsList, kf::IcuCollator());
    const auto& rows = content->Children();
    ASSERT_EQ(rows.size(), 25u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        kf::Vec3 at = rows[i]->LocalPosition();
        EXPECT_EQ(at.x, 595.0f);
        // Rows go downwards from -55: row 1 is at -160 and row 24 at -2575, which leaves 50 units
        // to the bottom edge at -2625.
        EXPECT_EQ(at.y, -55.0f - 105.0f * static_cast<float>(i));
        EXPECT_EQ(rows[i]->FindChild("Meaning")->GetComponent<kf::Label>()->Text(), expected[i].meaning);
        EXPECT_EQ(rows[i]->FindChild("Kana")->GetComponentInChildren<kf::Label>()->Text(), expected[i].kana);
    }

    // Going back removes the list with its overlay; opened again, it is built anew.
    kf::Ref<kf::Object> firstRow(rows.front());
    ASSERT_TRUE(engine.Tap(*engine.Find("DictionaryOverlay(Clone)/Back Button")));
    ASSERT_TRUE(engine.Tap(*engine.Find("PauseOverlay(Clone)/Dictionary Button")));
    // The first list is only marked for removal by the back button, so a frame is run before its
    // row is checked.
    Frames(1);
    EXPECT_FALSE(firstRow);
    EXPECT_EQ(DictionaryScroll::dictionary->scrollContent->Children().size(), 25u);
}

// The rows come in the order of the engine's collator, whichever the front end gave it.
TEST_F(DictionaryOverlay, RowsFollowTheEnginesCollator) {
    struct Backwards final : kf::Collator {
        // Swapping the arguments reverses plain byte order, which no ordinary dictionary order
        // would match by chance.
        int Compare(std::string_view a, std::string_view b) const override { return b.compare(a); }
    };
    // Set before the overlay opens, because the rows are sorted as the list is built.
    engine.SetCollator(std::make_unique<Backwards>());
    Start(true, 25);
    ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
    ASSERT_TRUE(engine.Tap(*engine.Find("PauseOverlay(Clone)/Dictionary Button")));
    const auto& rows = DictionaryScroll::dictionary->scrollContent->Children();
    ASSERT_EQ(rows.size(), 25u);
    // The keys are worked out from the text on the rows, so this tests what the player sees and
    // not the sorted list behind it.
    std::vector<std::string> keys;
    for (kf::Object* row : rows)
        keys.push_back(
            DictionaryScroll::SortKey(row->FindChild("Meaning")->GetComponent<kf::Label>()->Text()));
    // Read from last to first the keys must rise, which means that from the top they fall.
    EXPECT_TRUE(std::is_sorted(keys.rbegin(), keys.rend())) << keys.front() << " ... " << keys.back();
    // Equal keys would pass the check above in any order; this rules that out.
    EXPECT_GT(keys.front(), keys.back());
}

TEST_F(DictionaryOverlay, ASwipeUpOverTheListScrollsIt) {
    Start(true, 25);
    ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
    ASSERT_TRUE(engine.Tap(*engine.Find("PauseOverlay(Clone)/Dictionary Button")));
    auto* area = DictionaryScroll::dictionary->Obj().GetComponent<kf::ScrollArea>();
    kf::Object* content = DictionaryScroll::dictionary->scrollContent.Get();
    ASSERT_TRUE(area && content);
    // Taken before the swipe, as the starting point for the distance measured below.
    const float contentY = content->Position().y;
    kf::Object::Rect view = area->Obj().WorldRect();
    kf::DriverHost host;
    kf::Driver driver(engine, nullptr, host);
    // Headless, screen pixels are canvas units.
    auto answer = kf::Value::Parse(driver.Answer(R"({"op":"swipe","dir":"up","pixels":150,"x":)" +
                                                 std::to_string(view.x + view.w * 0.5f) + R"(,"y":)" +
                                                 std::to_string(view.y + view.h * 0.5f) + "}"));
    ASSERT_TRUE(answer && answer->Find("ok")->AsBool());
    // A swipe of 150 pixels is 150 canvas units here, so the scroll offset and the content must
    // both have moved by that much, within half a unit.
    EXPECT_NEAR(area->Offset().y, 150.0f, 0.5f);
    EXPECT_NEAR(content->Position().y, contentY + 150.0f, 0.5f) << "its rows move up";
    EXPECT_NE(engine.Find("DictionaryOverlay(Clone)", true), nullptr) << "and it stays open";
}

}  // namespace
