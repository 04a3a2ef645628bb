// Selecting blocks, the double tap, and what a correct or a wrong word does to the field.
#include <cmath>
#include <string>
#include <vector>

#include "ingame/CameraShake.h"
#include "platform/core/ui/Image.h"
#include "playfield/BlockController.h"
#include "playfield/IceBlock.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

namespace {

// Plays whole games through simulated taps and swipes and checks what a guess does to the score,
// the word bank, the field, the sounds and the camera. Ready brings a game to a landed first row
// and picks blocks that spell one word; Spell taps them in order and taps the last one again,
// which submits the guess. Results are read from shared state such as WordSpawner::currentGuess,
// ai->score and the played clips, which Ready empties last. Waits are counted in frames, 60 to a
// second of game time.
const kf::Color WHITE{1, 1, 1, 1};

class Entry : public Game {
  protected:
    // A game whose first row has landed, and a word of the bank the field can spell.
    void Ready(bool challenge) {
        StartGame(challenge);
        Frames(1);
        // A challenge game drops its first row by itself, while a study game waits for a swipe
        // down.
        if (!challenge) Swipe({0, -300});
        Settle();
        // The first highlighted word wins. Because of the null check, a test that calls Ready
        // twice must reset word in between, or it keeps the pointer from the game before.
        for (Word* w : ai->GetWordsInPlay())
            if (w->highlighted && !word) word = w;
        ASSERT_NE(word, nullptr);
        kana = word->kana;
        std::vector<Block*> used;
        for (const std::string& unit : word->kanaArray) {
            // Blocks already taken are passed along, so that a unit occurring twice in a word gets
            // two different blocks.
            Block* b = BlockWithText(unit, used);
            ASSERT_NE(b, nullptr) << unit;
            used.push_back(b);
        }
        spelled = used;
        // Throws away the clips of the start and the landings, so later checks see only what the
        // test itself causes.
        Played();
    }
    // For blocks A and B the taps are A, B, B, with the last two one frame apart and so well
    // inside the 0.5 s limit. No frame is run after the submitting tap; tests that need the blocks
    // gone or falling run their own.
    void Spell() {
        for (Block* b : spelled) {
            Tap(b);
            Frames(1);
        }
        Tap(spelled.back());
    }
    Word* word = nullptr;
    // A copy of the text, so a test can look the word up in the bank without touching a Word that
    // may have left it.
    std::string kana;
    std::vector<Block*> spelled;
};

// Landing sounds depend on when blocks come to rest, so they are dropped before clip lists are
// compared; the others keep their order.
std::vector<std::string> WithoutLandings(std::vector<std::string> clips) {
    std::erase(clips, "BlockLand");
    return clips;
}

}  // namespace

TEST_F(Entry, ANewGameIsNotHeldUpByTheGuessTheLastOneLeft) {
    Ready(true);
    // A failed ASSERT inside Ready returns only from Ready. Without this check the test would go
    // on and call front() on an empty list.
    ASSERT_FALSE(HasFatalFailure());
    Tap(spelled.front());  // one block selected, and the player leaves the game
    ASSERT_EQ(WordSpawner::currentGuess.size(), 1u);
    word = nullptr;
    Ready(true);  // the game screen again, and a new game
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    Spell();
    EXPECT_EQ(ai->score, static_cast<int>(spelled.size()) * 4) << "the first correct word counts";
    EXPECT_EQ(engine->FindAllWithTag("Word").size(), 9u);
}

TEST_F(Entry, CorrectWordLeavesTheFieldAndScores) {
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    // The handles read null once their blocks are destroyed, where the raw pointers in spelled
    // would dangle. The positions below are taken before Spell for the same reason.
    std::vector<kf::Ref<Block>> gone(spelled.begin(), spelled.end());
    auto positions = BlockAnimations::GetBlockPositions(spelled);
    Spell();
    EXPECT_EQ(WordSpawner::currentGuess, std::vector<std::string>{});
    EXPECT_EQ(ai->score, static_cast<int>(spelled.size()) * 4);
    EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{"Correct1"});
    EXPECT_EQ(engine->FindAllWithTag("Word").size(), 9u) << "the word left the bank";
    EXPECT_EQ(engine->Find("blockCollapse(Clone)")->Position().x, static_cast<float>(positions.back().x));
    Frames(1);
    for (auto& b : gone)
        EXPECT_FALSE(b) << "its blocks are gone";
    EXPECT_EQ(Blocks().size(), 8u - spelled.size());
    EXPECT_EQ(ai->kanaInScene, FieldTally());
    // Taking blocks away can make other words impossible to spell, so each highlight must match a
    // fresh search of the field.
    for (Word* w : ai->GetWordsInPlay())
        EXPECT_EQ(w->highlighted, ai->FindKanaInScene(*w));
    // The collapse effects go after 1.5 s.
    Seconds(1.5);
    EXPECT_EQ(engine->Find("blockCollapse(Clone)"), nullptr);
}

TEST_F(Entry, BlocksAboveAGapFallShortlyAfterACorrectWord) {
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    // A block resting on the last spelled block.
    auto top = spelled.back()->Obj().Position();
    auto& o = engine->Instantiate(Spawner::spawner->blockTemplate, engine->Find("Blocks"));
    o.SetPosition({top.x, top.y + 1, 0});
    Block* above = o.GetComponent<Block>();
    // With no speed the block rests where it is put, so a later change of speed shows that the
    // removal released it.
    above->speed = 0;
    Spawner::spawner->SetBlockText(*above);
    Frames(2);
    Spell();
    // At 60 frames a second 0.05 s is three frames: after two the block must still wait, and the
    // third lets it go.
    Frames(2);
    EXPECT_EQ(above->speed, 0.0f) << "waits 0.05 s for the blocks to go";
    Frames(1);
    EXPECT_EQ(above->speed, Block::DEFAULT_SPEED);
    Settle();
    EXPECT_EQ(above->Obj().Position().y, top.y);
}

TEST_F(Entry, WrongWordShakesAndClearsTheSelection) {
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(spelled.size(), 2u);
    // The same two blocks in the other order, so ねこ would be entered as こね. The check below makes
    // sure that this is not itself a word of the bank.
    std::string reversed = spelled[1]->Text() + spelled[0]->Text();
    ASSERT_EQ(WordWithKana(reversed), nullptr);
    Tap(spelled[1]);
    Frames(1);
    EXPECT_TRUE(spelled[1]->blockSelected);
    EXPECT_EQ(spelled[1]->Tint(), spelled[1]->selectedBlockColor);
    Tap(spelled[0]);
    Frames(1);
    EXPECT_EQ(BlockController::item->convertedGuess, reversed) << "the order of the taps counts";
    Tap(spelled[0]);
    // Read before another frame runs, because the duration counts down with game time.
    EXPECT_EQ(engine->FindComponent<CameraShake>()->shakeDuration, 0.25f);
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    // The guessed blocks flash red for a moment, then turn white like the rest.
    for (Block* b : Blocks()) {
        EXPECT_FALSE(b->blockSelected);
        bool guessed = b == spelled[0] || b == spelled[1];
        EXPECT_EQ(b->Tint(), guessed ? b->wrongFlashColor : WHITE);
    }
    EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{"Incorrect"});
    EXPECT_EQ(ai->score, 0);
    Frames(1);
    EXPECT_EQ(Blocks().size(), 8u);
    // The cast cuts off any part of a frame, so one more is added to get past the end of the
    // flash.
    Frames(static_cast<int>(Block::WRONG_FLASH_SECONDS * 60) + 1);
    for (Block* b : Blocks())
        EXPECT_EQ(b->Tint(), WHITE);
}

// Once the selection no longer is the whole word, a quick second tap on its last block is a
// wrong guess: the word stays in the bank and no block leaves the field.
class ChangedSelection : public Entry, public ::testing::WithParamInterface<bool> {};

TEST_P(ChangedSelection, MakesTheSecondTapAWrongGuess) {
    const bool cleared = GetParam();
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    for (Block* b : spelled) {
        Tap(b);
        Frames(1);
    }
    // Swiping left empties the selection but leaves all blocks. The other case removes the first
    // selected block, so only the rest of the word is still selected.
    if (cleared) {
        Swipe({-300, 0});
    } else {
        BlockAnimations::item->RemoveAndMove({spelled.front()}, Block::SharedCollapse().wind, nullptr);
        Frames(1);
    }
    // Counted after the change, 8 blocks or 7, so that the comparison below shows only what the
    // guess removes.
    const std::size_t left = Blocks().size();
    Tap(spelled.back());  // well within 0.5 s of its first tap
    EXPECT_NE(WordWithKana(kana), nullptr) << "the word stays in the bank";
    EXPECT_EQ(ai->score, 0);
    EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{"Incorrect"});
    Frames(1);
    EXPECT_EQ(Blocks().size(), left);
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

INSTANTIATE_TEST_SUITE_P(SwipedClearOrBlockGone, ChangedSelection, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "SwipedClear" : "SelectedBlockGone"; });

// The camera shakes near its rest position while game time runs, then goes back exactly.
TEST_F(Game, ShakeStaysNearTheRestAndRunsDownInGameTime) {
    StartGame(true);
    Frames(1);
    kf::Object* cam = engine->Find("Main Camera");
    auto* shake = cam->GetComponent<CameraShake>();
    const kf::Vec3 rest = cam->LocalPosition();
    EXPECT_EQ(shake->originalPos, rest);
    shake->shakeAmount = 1.0f;
    shake->shakeDuration = CameraShake::WRONG_ENTRY_SHAKE;
    kf::Time::SetTimeScale(0.0f);
    Frames(10);
    EXPECT_EQ(shake->shakeDuration, CameraShake::WRONG_ENTRY_SHAKE) << "paused, no shake time runs off";
    kf::Time::SetTimeScale(1.0f);
    bool moved = false;
    // These 14 frames are about 0.23 s. With the three after the loop it makes about 0.28 s, by
    // when the shake must have ended.
    for (int i = 0; i < 14; ++i) {
        Frames(1);
        kf::Vec3 d = cam->LocalPosition() - rest;
        for (float v : {d.x, d.y, d.z})
            EXPECT_LE(std::fabs(v), 0.1f + 1e-5f);
        // Gathered over all the frames, so a single frame with no offset does not fail the test.
        moved = moved || d.x != 0.0f || d.y != 0.0f;
    }
    EXPECT_TRUE(moved);
    Frames(3);
    EXPECT_EQ(shake->shakeDuration, 0.0f);
    EXPECT_EQ(cam->LocalPosition(), rest);
}

TEST_F(Entry, OnlyAQuickSecondTapOnTheSameBlockSubmits) {
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(spelled.size(), 2u);
    // Two taps on one block 0.5 s apart: selected once, nothing submitted.
    Tap(spelled[0]);
    Frames(30);
    Tap(spelled[0]);
    EXPECT_EQ(WordSpawner::currentGuess.size(), 1u);
    EXPECT_TRUE(WithoutLandings(Played()).empty());
    Frames(30);
    // A once, B twice within 0.5 s: the guess A + B goes in.
    Tap(spelled[1]);
    // 29 frames are about 0.48 s and still count as a double tap, while the 30 frames above,
    // exactly 0.5 s, do not. The score of 8 is two units at 4 points each.
    Frames(29);
    Tap(spelled[1]);
    EXPECT_EQ(ai->score, 8);
    EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{"Correct1"});
}

TEST_F(Entry, StudyWordPlaysTheSoundAndScoresNothing) {
    Ready(false);
    ASSERT_FALSE(HasFatalFailure());
    Spell();
    EXPECT_EQ(ai->score, 0);
    EXPECT_EQ(WithoutLandings(Played()), std::vector<std::string>{"Correct1"});
    EXPECT_EQ(engine->FindAllWithTag("Word").size(), 9u);
}

TEST_F(Entry, FrozenBlocksCollapseAsIce) {
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    // Only one block is frozen, so a two-unit word must leave one ice effect and one default
    // effect.
    spelled[0]->frozen = true;
    Spell();
    EXPECT_EQ(engine->FindAllWithTag("defaultCollapse").size(), spelled.size() - 1);
    EXPECT_NE(engine->Find("iceCollapse(Clone)"), nullptr);
}

TEST_F(Entry, OtherRemovalsNeitherScoreNorWaitAsLong) {
    Ready(true);
    ASSERT_FALSE(HasFatalFailure());
    auto top = spelled[0]->Obj().Position();
    auto& o = engine->Instantiate(Spawner::spawner->blockTemplate, engine->Find("Blocks"));
    o.SetPosition({top.x, top.y + 1, 0});
    Block* above = o.GetComponent<Block>();
    above->speed = 0;
    Spawner::spawner->SetBlockText(*above);
    Frames(2);
    BlockAnimations::item->RemoveAndMove({spelled[0]}, Block::SharedCollapse().wind, nullptr);
    EXPECT_EQ(ai->score, 0);
    EXPECT_TRUE(WithoutLandings(Played()).empty());
    // 0.4 s is 24 frames, so the block still rests after 23 and falls on the next. After a correct
    // word it would have been released on the third.
    Frames(23);
    EXPECT_EQ(above->speed, 0.0f);
    Frames(1);
    EXPECT_EQ(above->speed, Block::DEFAULT_SPEED) << "0.4 s for the other effects";
}

TEST_F(Game, UntouchableAndElementalBlocksIgnoreTaps) {
    StartGame(true);
    Settle();
    Block* b = Blocks().front();
    b->touchable = false;
    Tap(b);
    EXPECT_FALSE(b->blockSelected);
    EXPECT_EQ(b->lastClickTime, 0.0) << "an ignored tap leaves the start value";
    // An elemental block that is not touchable (paused, struck, game over) ignores taps too.
    auto& ice = engine->Instantiate(Spawner::spawner->elementalBlocks[0], engine->Find("Blocks"));
    ice.SetPosition({3, 2, 0});
    Block* iceBlock = ice.GetComponent<Block>();
    iceBlock->touchable = false;
    // If the tap did take the block away, this handle would read null and stop the test before
    // iceBlock is used again.
    kf::Ref<Block> held(iceBlock);
    Tap(iceBlock);
    Frames(1);
    ASSERT_TRUE(held) << "still on the field";
    EXPECT_FALSE(iceBlock->blockSelected);
    EXPECT_FALSE(BlockAnimations::item->iceStarted);
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    EXPECT_TRUE(WithoutLandings(Played()).empty());
}
