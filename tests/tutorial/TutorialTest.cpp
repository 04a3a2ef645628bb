// The tutorial on its own screen file: the script's steps and what moves it on, the two scripted
// rows, the fixed word bank, and the field's answers to right and wrong words.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/GameComponents.h"
#include "ingame/CameraShake.h"
#include "ingame/WordSpawner.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/core/ui/Image.h"
#include "platform/headless/HeadlessAudio.h"
#include "tests/platform/TestScreens.h"
#include "tutorial/AITutorial.h"
#include "tutorial/BlockAnimationsTutorial.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialBlock.h"
#include "tutorial/TutorialWord.h"
#include "tutorial/WordSpawnerTutorial.h"

namespace {

using Units = std::vector<std::string>;
// What each popup is: "shown", "hidden" or "removed", in popup order.
using PopupStates = std::vector<std::string>;

// Plays the tutorial on the game's own screen file by tapping buttons and blocks and stepping
// frames, then reads back popups, rows, words and log lines. Tapping the first popup's button
// drops row 1; its landing, the button taps, the first selected block and the first correct word
// each move the script on, and the correct word also brings row 2. The helpers depend on that
// order, since blocks ignore taps until the second popup's button has been tapped. This row is
// what row 1 shows in lanes 1 to 8.
const Units ROW_ONE{"ん", "こ", "ろ", "ご", "ほ", "み", "に", "た"};
// In tapping order, not lane order: the four units lie in lanes 7, 5, 1 and 4 of row 1.
const Units JAPANESE{"に", "ほ", "ん", "ご"};

class TutorialField : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the load, which builds the screen's components from their registered type
        // names.
        RegisterGameComponents();
        kf::Log::SetEcho(false);
        kf::Log::TakeErrors();
        // A fixed seed makes random choices come out the same on each run.
        kf::Random::Seed(5);
        engine = std::make_unique<kf::Engine>(kf::EngineOptions{KANAFALL_SOURCE_SCREENS_DIR, {}});
        auto backend = std::make_unique<kf::HeadlessAudio>();
        // The engine owns the backend after the move below, so this pointer is good only until
        // TearDown resets the engine.
        audio = backend.get();
        engine->SetAudioBackend(std::move(backend));
        ASSERT_TRUE(engine->LoadScreen("3b-Tutorial"));
        Frames(1);
        script = Tutorial::item.Get();
        ASSERT_NE(script, nullptr);
        ASSERT_NE(AITutorial::ai.Get(), nullptr);
    }
    void TearDown() override {
        // The engine goes while the echo is still off, so lines logged during its teardown stay
        // out of the test output.
        engine.reset();
        kf::Log::SetEcho(true);
    }

    void Frames(int n) { kf::test::StepFrames(*engine, n); }
    // Adding 0.5 rounds to the nearest frame, so 0.6 s is 36 frames even if the product falls just
    // under it.
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    void TapButton(int popup) {
        // Popup numbers count from 0 and the object names from 1: popup 0 is "PopUp1".
        kf::Object* button = engine->Find("PopUp" + std::to_string(popup + 1) + "/Button");
        ASSERT_NE(button, nullptr) << popup;
        ASSERT_TRUE(engine->Tap(*button));
        Frames(1);
    }
    std::vector<TutorialBlock*> Blocks() { return engine->FindComponents<TutorialBlock>(true); }
    bool Falling() {
        for (TutorialBlock* b : Blocks())
            if (b->speed > 0.0f) return true;
        return false;
    }
    // Steps frames until `done`, at most ten seconds of game time.
    template <class Done>
    void Until(Done done) {
        // The condition is checked before each frame, so nothing is stepped if it already holds.
        // Running out of frames raises no failure here; the caller's next check has to catch it.
        for (int i = 0; i < 600 && !done(); ++i)
            Frames(1);
    }
    // Must be called once the blocks are on their way: with nothing falling it returns after a
    // single frame.
    void Settle() {
        Until([this] { return !Falling(); });
        Frames(1);
    }
    // Lane order: the lane number, then the block's text ("*" for the power-up block).
    std::vector<std::string> Row(int row) {
        std::vector<std::string> lanes(8, "");
        for (TutorialBlock* b : Blocks()) {
            kf::Vec3 p = b->Obj().Position();
            // Positions are cut to whole cells, so a block still falling counts for the row it is
            // passing through. Lanes run from 1 to 8, one above their index.
            if (static_cast<int>(p.y) != row || p.x < 1 || p.x > 8) continue;
            lanes[static_cast<int>(p.x) - 1] = b->elemental ? "*" : b->Text();
        }
        return lanes;
    }
    TutorialBlock* WithText(const std::string& text) {
        // A block on its way out still turns up in the search, so it is passed over in favour of a
        // live one with the same text.
        for (TutorialBlock* b : Blocks())
            if (b->Text() == text && !b->Obj().Removing()) return b;
        return nullptr;
    }
    void TapBlock(const std::string& text) {
        TutorialBlock* b = WithText(text);
        ASSERT_NE(b, nullptr) << text;
        engine->Tap(b->Obj());
    }
    // Taps each unit's block, then the last one again to submit.
    void Spell(const Units& units) {
        // For ん, ご the taps are ん, ご and ご again; the repeated tap on the last block submits the
        // word.
        for (const std::string& u : units) {
            TapBlock(u);
            Frames(1);
        }
        TapBlock(units.back());
        Frames(1);
    }
    PopupStates Popups() {
        PopupStates out;
        for (const kf::Ref<kf::Object>& ref : script->popups) {
            const kf::Object* p = ref.Get();
            // Removal is looked at before the active flag, because a popup being removed can still
            // be there to ask.
            out.push_back(!p || p->Removing() ? "removed" : p->ActiveSelf() ? "shown" : "hidden");
        }
        return out;
    }
    // Row 1 down and the blocks tappable: the script at the "tap blocks" popup.
    void ToTapBlocks() {
        // The order is fixed: the second button appears with the first landing, and tapping it
        // makes the blocks tappable.
        TapButton(Tutorial::BlockFall);
        Settle();
        TapButton(Tutorial::WordAvail);
    }
    std::vector<Word*> BankTopToBottom() {
        std::vector<Word*> words = AITutorial::ai->GetWordsInPlay();
        // Highest first, so index 2 is the third word from the top, "japanese".
        std::sort(words.begin(), words.end(),
                  [](Word* a, Word* b) { return a->Obj().Position().y > b->Obj().Position().y; });
        return words;
    }

    std::unique_ptr<kf::Engine> engine;
    kf::HeadlessAudio* audio = nullptr;
    Tutorial* script = nullptr;
};

TEST_F(TutorialField, OpensOnTheFirstPopupOverAnEmptyFieldAndTheTenWordsInListOrder) {
    EXPECT_EQ(Popups(), (PopupStates{"shown", "hidden", "hidden", "hidden", "hidden", "hidden"}));
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(engine->FindAllWithTag("SpawnerLane").size(), 8u);
    std::vector<std::string> meanings;
    for (Word* w : BankTopToBottom()) {
        EXPECT_NE(dynamic_cast<TutorialWord*>(w), nullptr);
        meanings.push_back(w->meaning);
    }
    EXPECT_EQ(meanings, (std::vector<std::string>{"umbrella", "cat", "japanese", "glasses", "to talk",
                                                  "to run", "dictionary", "heart", "apple", "clock"}));
    WordSpawnerTutorial* bank = WordSpawnerTutorial::item.Get();
    ASSERT_NE(bank, nullptr);
    // The ten opening words leave no ids waiting, so the first replacement has to refill the
    // queue.
    EXPECT_TRUE(bank->nextWordIds.empty());
    EXPECT_EQ(bank->wordsList.size(), 10u);
    std::deque<std::string> supply(AITutorial::TUTORIAL_KANA.begin(), AITutorial::TUTORIAL_KANA.end());
    EXPECT_EQ(AITutorial::ai->nextKana, supply);
}

// The whole script in order: each step reached by its trigger, and nothing else moving it on.
TEST_F(TutorialField, EachStepComesFromItsTriggerAndOnlyTheFirstOfEachEvent) {
    TapButton(Tutorial::BlockFall);  // step 1
    EXPECT_EQ(Popups(), (PopupStates{"removed", "hidden", "hidden", "hidden", "hidden", "hidden"}));
    ASSERT_EQ(Blocks().size(), 8u);
    for (TutorialBlock* b : Blocks())
        EXPECT_FALSE(b->touchable);
    Until([this] { return script->nextPopup != 2; });  // the first landing: step 2
    // The whole row lands in one frame: one step for eight landings.
    EXPECT_EQ(script->nextPopup, 4);
    EXPECT_EQ(Popups(), (PopupStates{"removed", "shown", "hidden", "hidden", "hidden", "hidden"}));
    Settle();  // the other seven landings
    EXPECT_EQ(script->nextPopup, 4);
    EXPECT_EQ(Row(1), ROW_ONE);
    EXPECT_TRUE(AITutorial::ai->FindKanaInScene(*BankTopToBottom()[2])) << "japanese can be spelled";
    TapBlock("に");  // untouchable yet: nothing happens
    EXPECT_FALSE(script->blockSelected);

    TapButton(Tutorial::WordAvail);  // step 3
    EXPECT_EQ(Popups(), (PopupStates{"removed", "removed", "shown", "hidden", "hidden", "hidden"}));
    for (TutorialBlock* b : Blocks())
        EXPECT_TRUE(b->touchable);

    TapBlock("に");  // the first selection: step 4
    Frames(1);
    EXPECT_TRUE(script->blockSelected);
    EXPECT_EQ(script->nextPopup, 5);
    EXPECT_EQ(Popups(), (PopupStates{"removed", "removed", "removed", "hidden", "hidden", "hidden"}));
    TapBlock("ほ");
    Frames(1);
    EXPECT_EQ(script->nextPopup, 5) << "later selections leave the script alone";

    // Adds to the に and ほ tapped above, so the submitted guess is the whole word.
    Spell({"ん", "ご"});  // completes にほんご: step 5, with WrongGuess removed unseen
    EXPECT_EQ(script->nextPopup, 6);
    EXPECT_EQ(Popups(), (PopupStates{"removed", "removed", "removed", "hidden", "hidden", "removed"}));
    EXPECT_FALSE(BlockAnimationsTutorial::item->popUpTripped) << "re-armed for row 2";
    EXPECT_EQ(engine->FindAllWithTag("Word").size(), 9u);
    EXPECT_EQ(Row(7), (std::vector<std::string>{"か", "じゃ", "い", "*", "く", "な", "し", "の"}));
    Until([this] { return Popups()[Tutorial::PowerUps] == "shown"; });  // row 2's first landing: step 6
    // The word left gaps in lanes 1, 4, 5 and 7. Blocks over the filled lanes 2, 3, 6 and 8 land
    // in row 2 first, while the other four still have one row to fall.
    EXPECT_TRUE(Falling());
    Settle();
    EXPECT_EQ(script->nextPopup, 6);
    // Row 2 came down onto what the word left of row 1.
    EXPECT_EQ(Row(1), (std::vector<std::string>{"か", "こ", "ろ", "*", "く", "み", "し", "た"}));
    EXPECT_EQ(Row(2), (std::vector<std::string>{"", "じゃ", "い", "", "", "な", "", "の"}));
    // This includes what is left of row 1, which could be tapped before the word was completed.
    for (TutorialBlock* b : Blocks())
        EXPECT_FALSE(b->touchable) << b->Text();

    TapButton(Tutorial::PowerUps);  // step 7
    EXPECT_EQ(Popups(), (PopupStates{"removed", "removed", "removed", "removed", "shown", "removed"}));
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

TEST_F(TutorialField, WrongEntriesKeepTheHintUpAndMarkTheFirstWordsBlocksWithoutShakeOrSound) {
    ToTapBlocks();
    audio->TakePlayed();
    // Sorted by text, because the search does not return the blocks in lane order; the expected
    // units are sorted the same way.
    auto marked = [this] {
        Units out;
        for (TutorialBlock* b : Blocks())
            if (b->Look() == BlockAnimationsTutorial::item->BLOCK_LIGHTNING) out.push_back(b->Text());
        std::sort(out.begin(), out.end());
        return out;
    };
    Units hinted = JAPANESE;
    std::sort(hinted.begin(), hinted.end());
    // One wrong word shares no unit with the hinted word and the other ends in に, which does
    // belong to it; the marks must be the same for both.
    for (const Units& wrong : {Units{"こ", "ろ"}, Units{"た", "み", "に"}}) {
        Spell(wrong);
        EXPECT_EQ(Popups()[Tutorial::WrongGuess], "shown");
        EXPECT_EQ(marked(), hinted);
        EXPECT_TRUE(WordSpawner::currentGuess.empty());
        for (TutorialBlock* b : Blocks()) {
            EXPECT_FALSE(b->blockSelected);
            EXPECT_EQ(b->Tint().r, 1.0f);
        }
        EXPECT_EQ(script->nextPopup, 5) << "a wrong word moves nothing on";
        EXPECT_EQ(Blocks().size(), 8u);
        // The second wrong word ends in に and the right word begins with it, so without the wait
        // that first tap could count as a repeat and submit.
        Seconds(0.6);  // past the double-tap window of the last block tapped
    }
    EXPECT_TRUE(audio->TakePlayed().empty()) << "no wrong-answer sound, no landing sound";
    EXPECT_EQ(engine->FindComponent<CameraShake>(true), nullptr);

    Spell(JAPANESE);
    EXPECT_EQ(Popups()[Tutorial::WrongGuess], "removed");
    EXPECT_EQ(script->nextPopup, 6);
    script->ShowPopup(Tutorial::WrongGuess);  // removed for good: nothing to show
    // Step 8 is the one that shows the wrong-guess popup, so this tries the second way of bringing
    // it back.
    script->ShowNext(8);
    EXPECT_EQ(Popups()[Tutorial::WrongGuess], "removed");
    EXPECT_TRUE(audio->TakePlayed().empty()) << "a correct word scores nothing and plays nothing";
}

TEST_F(TutorialField, StepsOutsideOneToEightOnlyWriteTheLogLine) {
    // The highest step allowed. It leaves the counter at 2, as checked at the end, because a wrong
    // guess is no progress.
    script->ShowNext(8);
    EXPECT_EQ(Popups(), (PopupStates{"shown", "hidden", "hidden", "hidden", "hidden", "shown"}));
    kf::Log::TakeErrors();
    // Just outside both ends of the range, and a negative number.
    for (int step : {0, 9, -1}) {
        script->ShowNext(step);
        EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{"Tutorial popup out of range."}) << step;
    }
    EXPECT_EQ(Popups(), (PopupStates{"shown", "hidden", "hidden", "hidden", "hidden", "shown"}));
    EXPECT_TRUE(Blocks().empty());
    EXPECT_EQ(script->nextPopup, 2);
}

TEST_F(TutorialField, JapaneseLeavesSlotThreeTheSevenBelowRiseAndANewWordEntersAfterOnePointOhFive) {
    ToTapBlocks();
    std::vector<Word*> bank = BankTopToBottom();
    ASSERT_EQ(bank[2]->kana, "にほんご");
    EXPECT_TRUE(bank[2]->highlighted);
    kf::Object* background = &bank[2]->Obj();
    EXPECT_FLOAT_EQ(background->GetComponent<kf::Image>()->color.a, 155 / 255.0f);
    // The seven words from slot 4 down. References are kept so that the check further on can tell
    // whether a word is still there.
    std::vector<kf::Ref<Word>> below(bank.begin() + 3, bank.end());
    std::vector<float> from;
    for (Word* w : bank)
        from.push_back(w->Obj().Position().y);
    WordSpawnerTutorial* tutorialBank = WordSpawnerTutorial::item.Get();
    // Counted after row 1 has dropped and before the correct word brings row 2.
    std::size_t supply = AITutorial::ai->nextKana.size();

    Spell(JAPANESE);  // submitted, then one frame
    // Spell has already run one frame after the submitting tap, so this makes 62, one short of 63.
    Frames(61);
    EXPECT_EQ(engine->FindAllWithTag("Word").size(), 9u) << "not in before 7 x 0.15 s";
    Frames(1);
    EXPECT_EQ(engine->FindAllWithTag("Word").size(), 10u) << "in at 63 frames, 1.05 s";
    Seconds(2.0);
    for (std::size_t i = 0; i < below.size(); ++i) {
        ASSERT_TRUE(below[i]) << i;
        // The first of them started at from[3] and must end at from[2], the place that "japanese"
        // left.
        EXPECT_FLOAT_EQ(below[i]->Obj().Position().y, from[i + 2]) << "word " << i + 4 << " rose one slot";
    }
    std::vector<Word*> now = BankTopToBottom();
    ASSERT_EQ(now.size(), 10u);
    EXPECT_FLOAT_EQ(now.back()->Obj().Position().y, WordSpawner::NEW_WORD_Y);
    // The empty queue refilled first: ten ids and fifteen more kana; the new word's record kept.
    EXPECT_EQ(tutorialBank->wordsList.size(), 11u);
    // Ten ids came in and the new word took one. In the next line, row 2 has used seven kana,
    // since its eighth lane holds the power-up block.
    EXPECT_EQ(tutorialBank->nextWordIds.size(), 9u);
    EXPECT_EQ(AITutorial::ai->nextKana.size(), supply - 7 + AITutorial::TUTORIAL_KANA.size());
}

}  // namespace
