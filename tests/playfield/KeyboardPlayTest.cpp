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
    void Ready() {
        // StartGame uses ASSERT macros, which leave only the function they stand in. That is why
        // the tests check HasFatalFailure() after calling Ready().
        StartGame(false);
        Frames(1);
        ClearField();
        // Throws away the sounds of the setup, so that Effects() reports only what the test itself
        // causes.
        Played();
    }
    // Sends one whole UTF-8 character per frame, so a kana is never split into bytes and each
    // letter is handled before the next arrives.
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
    // Joins the selected units without separators: きっ + て and き + って would look the same here.
    std::string Guess() {
        std::string joined;
        for (const std::string& unit : WordSpawner::currentGuess)
            joined += unit;
        return joined;
    }
    // Landing sounds are left out because they come from blocks coming to rest, not from the keys.
    std::vector<std::string> Effects() {
        std::vector<std::string> clips = Played();
        std::erase(clips, "BlockLand");
        return clips;
    }
};

TEST_F(Keyboard, RomajiSelectsTheFirstMatchingBlockLowestRowFirst) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    // The higher こ lies further left, in lane 1 against lane 5, so the choice shows that the row
    // counts before the lane.
    Block* highKo = PlaceKana(1, 3, "こ");
    Block* lowKo = PlaceKana(5, 1, "こ");
    Block* ne = PlaceKana(3, 2, "ね");
    Frames(1);
    Type("n");
    EXPECT_FALSE(ne->blockSelected) << "n alone may still become な or ん";
    Type("e");
    EXPECT_TRUE(ne->blockSelected);
    Type("ko");
    EXPECT_TRUE(lowKo->blockSelected);
    EXPECT_FALSE(highKo->blockSelected);
    EXPECT_EQ(Guess(), "ねこ");
    // A selected block is passed over, which leaves the higher こ as the next match.
    Type("ko");
    EXPECT_TRUE(highKo->blockSelected) << "the next こ is the one left";
    Type("ko");
    EXPECT_EQ(Guess(), "ねここ") << "no third こ: nothing more is selected";
}

TEST_F(Keyboard, SpellingsSelectTheirUnits) {
    // Where こ and コー both lie on the field, the typed "-" must lead to the longer unit. In
    // "kannai" the double n makes ん, so the following "a" is a bare あ with no block, and な stays
    // unselected. The apostrophe in "kon'ya" closes ん, where "nya" would make にゃ.
    struct Case {
        const char* typed;
        std::vector<std::string> units;  // laid out in row 1 from lane 1
        const char* guess;
    } cases[] = {
        {"shi", {"し"}, "し"},
        {"si", {"し"}, "し"},
        {"tsu", {"つ"}, "つ"},
        {"tu", {"つ"}, "つ"},
        {"kyaku", {"きゃ", "く"}, "きゃく"},
        {"kitte", {"きっ", "て"}, "きって"},
        {"ko-hi-", {"コー", "ヒー"}, "コーヒー"},
        {"ko-hi-", {"こ", "コー", "ヒー"}, "コーヒー"},
        {"kanai", {"か", "な", "い"}, "かない"},
        {"kannai", {"か", "ん", "な", "い"}, "かんい"},
        {"kon'ya", {"こ", "ん", "や"}, "こんや"},
        {"ねこ", {"ね", "こ"}, "ねこ"},
        {"ネコ", {"ネ", "コ"}, "ネコ"},
    };
    for (const Case& c : cases) {
        Ready();
        ASSERT_FALSE(HasFatalFailure());
        PlaceRow(1, 1, c.units);
        Frames(1);
        Type(c.typed);
        EXPECT_EQ(Guess(), c.guess) << c.typed;
        // The guess is a static of WordSpawner and not part of the field, so it is emptied here
        // before the next case starts.
        ButtonControls::ClearSelection();
    }
}

TEST_F(Keyboard, EnterWithAWrongSelectionIsAWrongDoubleTap) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    PlaceRow(1, 1, {"こ", "ね"});
    Frames(1);
    Type("kone");
    ASSERT_EQ(Guess(), "こね");
    Press(kf::Key::Enter);
    // Press() steps one frame, and the shake must still have its full length after it.
    EXPECT_EQ(engine->FindComponent<CameraShake>()->shakeDuration, CameraShake::WRONG_ENTRY_SHAKE);
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    for (Block* b : Blocks())
        EXPECT_FALSE(b->blockSelected);
    EXPECT_EQ(Effects(), std::vector<std::string>{"Incorrect"});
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
    // "ne" selects ね and leaves k waiting. The first Backspace must drop only that k; had it
    // stayed, the next "a" would have made か and selected the third block.
    Type("nek");
    Press(kf::Key::Backspace);
    Type("a");
    EXPECT_EQ(Guess(), "ね") << "the k was taken back, and あ matches no block";
    Type("ko");
    EXPECT_EQ(Guess(), "ねこ");
    // No letter is waiting now, so Backspace takes the last block out of the guess and gives it
    // back its plain tint.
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
}

TEST_F(Keyboard, NothingIsReadWhilePaused) {
    Ready();
    ASSERT_FALSE(HasFatalFailure());
    Block* ne = PlaceKana(1, 1, "ね");
    Frames(1);
    // Frames still run at time scale 0, so the letters do arrive and have to be thrown away, not
    // saved up.
    kf::Time::SetTimeScale(0.0f);
    Type("ne");
    EXPECT_FALSE(ne->blockSelected);
    kf::Time::SetTimeScale(1.0f);
    // With a kept n this e would complete ね.
    Type("e");
    EXPECT_FALSE(ne->blockSelected) << "the n typed while paused was not kept";
    Type("ne");
    EXPECT_TRUE(ne->blockSelected);
}

}  // namespace
