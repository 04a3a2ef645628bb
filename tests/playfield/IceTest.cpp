// The ice block: the tap, the freeze and thaw walks, and the 20 s of game time in which no row
// comes.

#include <string>
#include <vector>

#include "playfield/SpawnerTimer.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

namespace {

const char* SNOW = "Sprites/BlockSnow";
const char* PLAIN = "Sprites/Block";

class Ice : public Game {
  protected:
    // A challenge game whose first row has landed, with the field's looks set.
    void Ready() {
        StartGame(true);
        Settle();
        field = BlockAnimations::item.Get();
        field->BLOCK_DEFAULT = PLAIN;
        field->BLOCK_SNOW = SNOW;
        for (Block* b : Blocks())
            b->SetLook(PLAIN);
        Played();
    }
    // Taps an ice block lying on the first row's block in `lane`, with `above` kana blocks on it.
    Block* TapIceUnder(int lane, int above) {
        Block* ice = PlaceSpecial(Special::Ice, lane, 2);
        for (int i = 0; i < above; ++i)
            stack.push_back(PlaceKana(lane, 3 + i, "ね"));
        Frames(1);
        Played();
        Tap(ice);
        return ice;
    }
    int FrozenCount() {
        int n = 0;
        for (Block* b : Blocks())
            n += b->frozen ? 1 : 0;
        return n;
    }
    BlockAnimations* field = nullptr;
    std::vector<Block*> stack;
};

TEST_F(Ice, TheTapRemovesTheBlockDropsTheOnesAboveAndStopsTheRows) {
    Ready();
    float timerAtTap = 0.0f;
    Block* ice = TapIceUnder(3, 3);
    kf::Ref<Block> iceRef(ice);
    timerAtTap = ai->secondsSinceLastSpawn;
    // At once: no delay as after a word.
    EXPECT_EQ(stack[0]->speed, 4.0f);
    EXPECT_EQ(stack[1]->speed, 3.5f);
    EXPECT_EQ(stack[2]->speed, 3.0f);
    EXPECT_EQ(Played(), std::vector<std::string>{"Snow"});
    EXPECT_TRUE(field->iceStarted);
    EXPECT_FALSE(Spawner::spawner->updateSpawnSeconds);
    EXPECT_FALSE(BlockPanel::item->spawnEnabled);
    Frames(1);
    EXPECT_FALSE(iceRef);
    ASSERT_NE(engine->Find("iceCollapse(Clone)"), nullptr);
    EXPECT_EQ(engine->Find("iceCollapse(Clone)")->Position().x, 3.0f);
    EXPECT_EQ(ai->score, 0);
    EXPECT_EQ(ai->kanaInScene, FieldTally()) << "the ice block's removal counts no kana";
    Seconds(5);
    EXPECT_EQ(ai->secondsSinceLastSpawn, timerAtTap) << "the timer bar stands still";
    EXPECT_EQ(stack[0]->Obj().Position().y, 2.0f);
}

TEST_F(Ice, TheFreezeWalksTheBlocksOneByOneAndThawsAfterTwentySeconds) {
    Ready();
    Block* lightning = PlaceSpecial(Special::Lightning, 8, 2);
    std::string lightningLook = lightning->Look();
    TapIceUnder(3, 0);
    const std::int64_t tapFrame = engine->GetClock().FrameCount();
    // Nine blocks stay on the field (eight kana, one lightning): 0.05 s each.
    for (int k = 1; k <= 9; ++k) {
        Frames(3);
        EXPECT_EQ(FrozenCount(), k);
    }
    for (Block* b : Blocks())
        EXPECT_EQ(b->Look(), b->elemental ? lightningLook : std::string(SNOW));
    // A word entered while frozen goes with the ice collapse effect.
    Word* word = nullptr;
    for (Word* w : ai->GetWordsInPlay())
        if (w->highlighted && !word) word = w;
    ASSERT_NE(word, nullptr);
    std::vector<Block*> used;
    for (const std::string& unit : word->kanaArray)
        used.push_back(BlockWithText(unit, used));
    for (Block* b : used) {
        Tap(b);
        Frames(1);
    }
    Tap(used.back());
    EXPECT_GT(ai->score, 0);
    EXPECT_EQ(Count("iceCollapse(Clone)"), 1 + static_cast<int>(used.size()));
    EXPECT_EQ(Count("blockCollapse(Clone)"), 0);

    // The thaw comes 20 s of game time after the tap, not a frame sooner.
    Frames(static_cast<int>(tapFrame + 20 * 60 - 1 - engine->GetClock().FrameCount()));
    EXPECT_TRUE(field->iceStarted);
    EXPECT_FALSE(Spawner::spawner->updateSpawnSeconds);
    Frames(1);
    EXPECT_FALSE(field->iceStarted);
    EXPECT_EQ(field->iceTimer, 0.0f);
    EXPECT_TRUE(Spawner::spawner->updateSpawnSeconds);
    EXPECT_TRUE(BlockPanel::item->spawnEnabled);
    Seconds(1);
    EXPECT_EQ(FrozenCount(), 0);
    for (Block* b : Blocks())
        EXPECT_EQ(b->Look(), b->elemental ? lightningLook : std::string(PLAIN));
}

TEST_F(Ice, ASecondIceBlockDoesNotMoveTheThaw) {
    Ready();
    TapIceUnder(3, 0);
    const std::int64_t tapFrame = engine->GetClock().FrameCount();
    Seconds(5);
    EXPECT_NEAR(field->iceTimer, 5.0f, 1e-4f);
    Block* second = PlaceSpecial(Special::Ice, 6, 2);
    Frames(1);
    Tap(second);
    Frames(static_cast<int>(tapFrame + 20 * 60 - 1 - engine->GetClock().FrameCount()));
    EXPECT_TRUE(field->iceStarted);
    Frames(1);
    EXPECT_FALSE(field->iceStarted) << "20 s after the first tap";
    Seconds(25);
    EXPECT_FALSE(field->iceStarted);
}

TEST_F(Ice, AFreezeHoldsBackEveryRow) {
    struct Case {
        const char* name;
        bool rowFalling;  // a row is still on its way down at the tap
        bool levelUp;     // a new level shortens the interval below the clock's reading
    } cases[] = {{"by the clock and the swipe", false, false},
                 {"a row that lands during the freeze", true, false},
                 {"a level that makes a row overdue", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        if (c.rowFalling) {
            Spawner::spawner->SpawnNewBlocks();
            Frames(10);
        }
        if (c.levelUp) Seconds(19.9 - ai->secondsSinceLastSpawn);
        TapIceUnder(3, 0);
        if (c.levelUp) ai->UpdateLevel();
        std::size_t onField = Blocks().size();
        Seconds(3);
        Swipe({0, -300});
        Seconds(10);
        EXPECT_EQ(Blocks().size(), onField) << "no row came";
        EXPECT_FALSE(BlockPanel::item->spawnEnabled);
        EXPECT_FALSE(Spawner::spawner->updateSpawnSeconds);
        Seconds(7.1);
        EXPECT_TRUE(Spawner::spawner->updateSpawnSeconds) << "the thaw starts the clock";
        if (c.levelUp) {
            EXPECT_EQ(Blocks().size(), onField + 8) << "the overdue row comes with the thaw";
        } else {
            EXPECT_TRUE(BlockPanel::item->spawnEnabled) << "the thaw opens the swipe";
        }
    }
}

}  // namespace
