// Playing the field from a keyboard: typed romaji or kana selects blocks, Enter submits,
// Backspace takes back, nothing is read while the game is paused.
#include <string>
#include <vector>

#include "ingame/ButtonControls.h"
#include "ingame/CameraShake.h"
#include "platform/core/Clock.h"
#include "platform/core/Utf8.h"
#include "playfield/BlockController.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

namespace {

class Keyboard : public Game {
  protected:
    // A study game with an empty field: each test lays out its own blocks.
    void Ready(const std::vector<playfield_test::TestWord>& words = playfield_test::TenWords()) {
        StartGame(false, words);
        Frames(1);
        ClearField();
        Played();
    }
    void Type(const std::string& text) {
        for (const std::string& c : kf::Utf8::Characters(text)) {
            engine->GetInput().QueueText(c);
            Frames(1);
        }
    }
    void Press(kf::Key key) {
        engine->GetInput().QueueKey(key);
        Frames(1);
    }
    std::string Guess() {
        std::string joined;
        for (const std::string& unit : WordSpawner::currentGuess)
            joined += unit;
        return joined;
    }
    // What the guess strip above the field shows.
    std::string Strip() {
        kf::Object* strip = engine->Find("Guess Strip", true);
        kf::Label* label = strip ? strip->GetComponentInChildren<kf::Label>(true) : nullptr;
        return label ? label->Text() : "<no strip>";
    }
    std::vector<std::string> Effects() {
        std::vector<std::string> clips = Played();
        std::erase(clips, "BlockLand");
        return clips;
    }
};

TEST_F(Keyboard, RomajiSelectsTheFirstMatchingBlockLowestRowFirst) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    Block* highKo = PlaceKana(1, 3, "こ");
    Block* lowKo = PlaceKana(5, 1, "こ");
    Block* ne = PlaceKana(3, 2, "ね");
    Frames(1);
    Type("n");
    EXPECT_FALSE(ne->blockSelected) << "n alone may still become な or ん";
    EXPECT_EQ(Strip(), "n") << "the letters on their way to a kana are shown";
    Type("e");
    EXPECT_TRUE(ne->blockSelected);
    Type("ko");
    EXPECT_TRUE(lowKo->blockSelected);
    EXPECT_FALSE(highKo->blockSelected);
    EXPECT_EQ(Guess(), "ねこ");
    EXPECT_EQ(Strip(), "ねこ");
    // No word of the bank goes on so: nothing is selected, and the strip says why.
    Type("k");
    EXPECT_EQ(Guess(), "");
    EXPECT_FALSE(ne->blockSelected);
    EXPECT_EQ(Strip(), "\"nekok\" starts no word");
    Press(kf::Key::Backspace);
    EXPECT_EQ(Guess(), "ねこ");
    EXPECT_TRUE(lowKo->blockSelected);
    // A tap after text that begins no word is what the strip shows.
    Type("k");
    ASSERT_EQ(Guess(), "");
    Seconds(1);
    Tap(lowKo);
    Frames(1);
    ASSERT_EQ(Guess(), "こ");
    EXPECT_EQ(Strip(), "こ");
}

TEST_F(Keyboard, SpellingsSelectTheirUnits) {
    struct Case {
        const char* typed;
        std::vector<std::string> units;  // laid out in row 1 from lane 1
        const char* word;                // in the bank
        const char* guess;
    } cases[] = {
        {"shika", {"し", "か"}, "しか", "しか"},
        {"sika", {"し", "か"}, "しか", "しか"},
        {"tsuki", {"つ", "き"}, "つき", "つき"},
        {"tuki", {"つ", "き"}, "つき", "つき"},
        {"kyaku", {"きゃ", "く"}, "きゃく", "きゃく"},
        {"kitte", {"きっ", "て"}, "きって", "きって"},
        {"kit", {"きっ", "て"}, "きって", ""},
        {"ko-hi-", {"コー", "ヒー"}, "コーヒー", "コーヒー"},
        {"ko-hi-", {"こ", "コー", "ヒー"}, "コーヒー", "コーヒー"},
        {"kanai", {"か", "な", "い"}, "かない", "かない"},
        {"kannai", {"か", "ん", "な", "い"}, "かんない", "かんない"},
        {"kon'ya", {"こ", "ん", "や"}, "こんや", "こんや"},
        {"ねこ", {"ね", "こ"}, "ねこ", "ねこ"},
        {"ネコ", {"ね", "こ"}, "ねこ", "ねこ"},
        {"neko", {"ネ", "コ"}, "ネコ", "ネコ"},
    };
    for (const Case& c : cases) {
        std::vector<playfield_test::TestWord> words{{c.word, "meant"}};
        for (const auto& w : playfield_test::TenWords())
            if (words.size() < 10 && w.kana != c.word) words.push_back(w);
        Ready(words);
        ASSERT_FALSE(HasFatalFailure());
        PlaceRow(1, 1, c.units);
        Frames(1);
        Type(c.typed);
        EXPECT_EQ(Guess(), c.guess) << c.typed;
        ButtonControls::ClearSelection();
    }
}

TEST_F(Keyboard, EnterWithAWrongSelectionIsAWrongDoubleTap) {
    // "ne" begins ねこ and selects ね; "kone" begins no word and selects nothing. Either way
    // Enter is a wrong entry.
    for (const char* typed : {"ne", "kone"}) {
        Ready();
        ASSERT_FALSE(HasFatalFailure());
        PlaceRow(1, 1, {"こ", "ね"});
        Frames(1);
        Type(typed);
        ASSERT_EQ(Guess(), std::string(typed) == "ne" ? "ね" : "");
        Press(kf::Key::Enter);
        EXPECT_EQ(engine->FindComponent<CameraShake>()->shakeDuration, CameraShake::WRONG_ENTRY_SHAKE)
            << typed;
        EXPECT_TRUE(WordSpawner::currentGuess.empty());
        for (Block* b : Blocks())
            EXPECT_FALSE(b->blockSelected);
        EXPECT_EQ(Effects(), std::vector<std::string>{"Incorrect"}) << typed;
        EXPECT_EQ(Strip(), "") << "Enter starts the next word afresh";
    }
}

TEST_F(Keyboard, EnterWithABankWordRemovesItAsTheDoubleTapDoes) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    // Taken from the words in play, so the test does not depend on which words of the list are
    // shown.
    Word* target = ai->GetWordsInPlay().front();
    std::string kana = target->kana;
    PlaceRow(1, 1, target->kanaArray);
    Frames(1);
    // "n" pending before Enter is ん for a word that ends in it; here the word is typed as kana.
    Type(kana);
    Press(kf::Key::Enter);
    EXPECT_EQ(WordWithKana(kana), nullptr);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Correct1"});
}

TEST_F(Keyboard, BackspaceTakesThePendingLetterThenTheLastBlock) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<Block*> row = PlaceRow(1, 1, {"ね", "こ", "か"});
    Frames(1);
    Type("nek");
    Press(kf::Key::Backspace);
    EXPECT_EQ(Guess(), "ね");
    Type("ko");
    EXPECT_EQ(Guess(), "ねこ") << "the k was taken back";
    Press(kf::Key::Backspace);
    EXPECT_EQ(Guess(), "ね");
    EXPECT_FALSE(row[1]->blockSelected);
    EXPECT_EQ(row[1]->Tint(), (kf::Color{1, 1, 1, 1}));
    // A block selected by a tap is taken back the same way.
    Seconds(1);
    Tap(row[2]);
    Frames(1);
    ASSERT_EQ(Guess(), "ねか");
    Press(kf::Key::Backspace);
    EXPECT_EQ(Guess(), "ね");
    EXPECT_FALSE(row[2]->blockSelected);
    // Typing goes on from what is selected.
    Type("ko");
    EXPECT_EQ(Guess(), "ねこ");
}

TEST_F(Keyboard, NothingIsReadWhilePaused) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    Block* ne = PlaceKana(1, 1, "ね");
    Block* ko = PlaceKana(2, 1, "こ");
    Frames(1);
    kf::Time::SetTimeScale(0.0f);
    Type("ne");
    EXPECT_FALSE(ne->blockSelected);
    Type("n");
    kf::Time::SetTimeScale(1.0f);
    Type("eko");
    EXPECT_FALSE(ne->blockSelected || ko->blockSelected) << "the n typed while paused was not kept";
    Press(kf::Key::Escape);
    Type("ne");
    EXPECT_TRUE(ne->blockSelected) << "Escape dropped what was typed";
}

}  // namespace
