// Rows of blocks: the first row, the row clock, swipe down and its gate, the elemental chance,
// the swipe detector and the timer bar.
#include <string>
#include <vector>

#include "platform/core/Input.h"
#include "playfield/SpawnerTimer.h"
#include "playfield/SwipeManager.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

namespace {
int Elementals(const std::vector<Block*>& blocks) {
    int n = 0;
    for (Block* b : blocks)
        n += b->elemental;
    return n;
}
}  // namespace

TEST_F(Game, ChallengeStartsWithARowAndStudyWaitsForASwipe) {
    StartGame(true);
    Frames(1);
    EXPECT_EQ(Blocks().size(), 8u);
    EXPECT_EQ(engine->Find("StudyPopUp"), nullptr);
    // Lanes left to right take the supply in order.
    std::vector<float> xs;
    for (auto& lane : Spawner::spawner->lanes)
        xs.push_back(lane->Position().x);
    EXPECT_EQ(xs, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Game, StudyRowsComeOnlyWhileRowSixIsFree) {
    StartGame(false);
    Frames(120);
    EXPECT_TRUE(Blocks().empty());
    EXPECT_NE(engine->Find("StudyPopUp"), nullptr);

    for (int row = 1; row <= 6; ++row) {
        Swipe({0, -300});
        ASSERT_EQ(Blocks().size(), 8u * row);
        EXPECT_FALSE(BlockPanel::item->spawnEnabled) << "closed while row " << row << " falls";
        Settle();
        EXPECT_EQ(BlockPanel::item->spawnEnabled, row < 6) << "after row " << row << " landed";
    }
    EXPECT_EQ(engine->Find("StudyPopUp"), nullptr);
    EXPECT_TRUE(BlockPanel::item->clearEnabled);
    Swipe({0, -300});
    EXPECT_EQ(Blocks().size(), 48u) << "refused, not queued";
    for (Block* b : Blocks())
        EXPECT_FALSE(b->elemental);

    // Clearing row 6 without a landing keeps the gate shut.
    std::vector<Block*> topRow, lowInLaneOne;
    for (Block* b : Blocks()) {
        auto p = b->Obj().Position();
        if (p.y == 6.0f && p.x != 1.0f) topRow.push_back(b);
        if (p.y == 2.0f && p.x == 1.0f) lowInLaneOne.push_back(b);
    }
    BlockAnimations::item->RemoveAndMove(topRow, Block::SharedCollapse().plain, nullptr);
    Settle();
    Frames(30);
    EXPECT_FALSE(BlockPanel::item->spawnEnabled);
    // A gap low in lane 1 makes its blocks land one by one, and row 6 is free by then.
    BlockAnimations::item->RemoveAndMove(lowInLaneOne, Block::SharedCollapse().plain, nullptr);
    Frames(5);
    Settle();
    EXPECT_EQ(engine->Find("Blocks")->Children().size(), 40u);
    EXPECT_TRUE(BlockPanel::item->spawnEnabled);
    EXPECT_EQ(ai->kanaInScene, FieldTally());
}

// Two falling blocks that meet both stop, so a block can come to rest above row 6 with a gap
// under it; a new row would then land in its cell.
TEST_F(Game, StudyBlockRestingAboveRowSixClosesTheGate) {
    StartGame(false);
    Swipe({0, -300});
    Settle();
    ASSERT_TRUE(BlockPanel::item->spawnEnabled);
    Block* hanging = nullptr;
    for (Block* b : Blocks())
        if (b->Obj().Position().x == 3.0f) hanging = b;
    ASSERT_NE(hanging, nullptr);
    hanging->Obj().SetPosition({3.0f, 7.2f, 0.0f});
    BlockAnimations::item->SnapBlockToGrid(*hanging);
    EXPECT_FALSE(Spawner::spawner->TopRowEmpty());
    EXPECT_FALSE(BlockPanel::item->spawnEnabled);
    Swipe({0, -300});
    EXPECT_EQ(Blocks().size(), 8u) << "no row may land on the block in row 7";
}

// Row 6 holds up the next study row whether its block rests there or falls through it; above it
// only a resting block does (blocks that met in mid-air); a block taken off the field, even in
// this very frame, never does.
TEST_F(Game, StudyTopRowIsRowSixAndEverythingAboveIt) {
    StartGame(false);
    Frames(1);
    Spawner* spawner = Spawner::spawner.Get();
    struct Case {
        float y;
        float speed;
        bool removed;
        bool empty;
    };
    const std::vector<Case> cases = {
        {5.9f, 4.0f, false, true},  {6.0f, 0.0f, false, false}, {6.9f, 4.0f, false, false},
        {7.0f, 0.0f, false, false}, {8.0f, 0.0f, false, false}, {7.5f, 4.0f, false, false},
        {8.0f, 4.0f, false, false}, {6.0f, 0.0f, true, true},
    };
    for (const Case& c : cases) {
        auto& o = engine->Instantiate(spawner->blockTemplate, engine->Find("Blocks"));
        o.SetPosition({3, c.y, 0});
        o.GetComponent<Block>()->speed = c.speed;
        spawner->lastRow = {o.GetComponent<Block>()};
        if (c.removed) kf::Destroy(&o);
        EXPECT_EQ(spawner->TopRowEmpty(), c.empty)
            << "y " << c.y << ", speed " << c.speed << ", removed " << c.removed;
        kf::Destroy(&o);
        Frames(1);
    }

    // A landing low on the field while a new row is still high up keeps the gate shut: a row
    // called in now would meet the falling one in mid-air.
    spawner->lastRow.clear();
    Swipe({0, -300});
    Settle();
    ASSERT_TRUE(BlockPanel::item->spawnEnabled);
    Block* low = Blocks().front();
    spawner->SpawnNewBlocks();
    Frames(7);
    ASSERT_GT(Blocks().back()->Obj().Position().y, 7.0f);
    ASSERT_FALSE(BlockPanel::item->spawnEnabled);
    BlockAnimations::item->SnapBlockToGrid(*low);
    EXPECT_FALSE(BlockPanel::item->spawnEnabled);
    Settle();
    EXPECT_TRUE(BlockPanel::item->spawnEnabled);
}

TEST_F(Game, RowClockAndEarlySwipes) {
    StartGame(true);
    ai->spawnEverySeconds = 2.0f;
    Frames(1);
    Swipe({0, -300});
    EXPECT_EQ(Blocks().size(), 8u) << "the first row is still falling";
    // Timed rows come exactly one interval apart.
    while (Blocks().size() == 8u)
        Frames(1);
    auto* bar = engine->Find("Timer Bar")->GetComponent<SpawnerTimer>();
    EXPECT_EQ(ai->secondsSinceLastSpawn, 0.0f);
    Frames(1);
    EXPECT_EQ(bar->timerWidth, 0.0f) << "the bar starts empty with each row";
    Frames(60);
    EXPECT_FLOAT_EQ(engine->Find("Timer Bar")->Size().x, SpawnerTimer::MAX_WIDTH / 2);
    Frames(58);
    EXPECT_EQ(Blocks().size(), 16u);
    Frames(1);
    EXPECT_EQ(Blocks().size(), 24u) << "120 frames after the last timed row";

    // Once the last row is down, a swipe calls the next row and restarts the clock.
    ai->spawnEverySeconds = 1000.0f;
    Settle();
    ASSERT_TRUE(BlockPanel::item->spawnEnabled);
    Frames(30);
    Swipe({0, -300});
    EXPECT_EQ(Blocks().size(), 32u);
    EXPECT_LT(ai->secondsSinceLastSpawn, 0.1f);
}

TEST_F(Game, ElementalRowsInChallengeOnly) {
    StartGame(true);
    Frames(1);
    Spawner* spawner = Spawner::spawner.Get();
    spawner->elementalSpawnProbability = 10.0f;
    spawner->lastRow.clear();
    spawner->SpawnNewBlocks();
    ASSERT_EQ(spawner->lastRow.size(), 8u);
    std::vector<Block*> row;
    for (auto& b : spawner->lastRow)
        row.push_back(b.Get());
    EXPECT_EQ(Elementals(row), 1);
    for (Block* b : row)
        EXPECT_EQ(b->Text().empty(), b->elemental) << "seven kana blocks and one without kana";
    EXPECT_EQ(spawner->elementalSpawnProbability, 0.0f);

    // The chance climbs by a quarter point a row: never more than 40 rows without one.
    int sinceLast = 0;
    int elementalRows = 0;
    for (int i = 0; i < 200; ++i) {
        float before = spawner->elementalSpawnProbability;
        spawner->lastRow.clear();
        spawner->SpawnNewBlocks();
        std::vector<Block*> r;
        for (auto& b : spawner->lastRow)
            r.push_back(b.Get());
        int e = Elementals(r);
        ASSERT_LE(e, 1);
        if (e == 1) {
            EXPECT_EQ(spawner->elementalSpawnProbability, 0.0f);
            ++elementalRows;
            sinceLast = 0;
        } else {
            EXPECT_EQ(spawner->elementalSpawnProbability, before + 0.25f);
            ASSERT_LT(++sinceLast, 41);
        }
    }
    EXPECT_GT(elementalRows, 4);
}

TEST_F(Game, StudyModeNeverBringsElementalBlocks) {
    StartGame(false);
    Frames(1);
    Spawner::spawner->elementalSpawnProbability = 10.0f;
    Swipe({0, -300});
    EXPECT_EQ(Elementals(Blocks()), 0);
    EXPECT_EQ(Spawner::spawner->elementalSpawnProbability, 10.0f);
}

TEST_F(Game, RemovedRowBlocksNeverHoldUpTheNextRow) {
    StartGame(true);
    Frames(2);
    for (Block* b : Blocks())
        kf::Destroy(&b->Obj());
    // Gone for the row clock in the frame they leave, before their handles read null.
    Frames(1);
    EXPECT_TRUE(Spawner::spawner->lastRow.empty());
    EXPECT_TRUE(BlockPanel::item->spawnEnabled);
    EXPECT_TRUE(Spawner::spawner->TopRowEmpty());
    EXPECT_FALSE(Block::block);
    ASSERT_TRUE(Block::SharedCollapse().plain) << "the collapse effects outlive every block";
    EXPECT_EQ(Block::SharedCollapse().plain->Name(), "blockCollapse");
}

// --- The swipe detector ------------------------------------------------------------------------

namespace {

struct SwipeCase {
    kf::Vec2 delta;
    const char* expected;  // "" for none
};

std::string Direction(const SwipeManager& s) {
    if (s.SwipeLeft()) return "left";
    if (s.SwipeRight()) return "right";
    if (s.SwipeUp()) return "up";
    if (s.SwipeDown()) return "down";
    return "";
}

}  // namespace

TEST_F(Game, SwipesNeedMoreThan150Pixels) {
    ASSERT_TRUE(engine->LoadScreen(GAME_SCREEN_NAME));
    auto* swipe = engine->FindComponent<SwipeManager>();
    const std::vector<SwipeCase> cases = {
        {{-150, 0}, ""},     {{-151, 0}, "left"},    {{151, 0}, "right"},
        {{0, -151}, "down"}, {{0, 151}, "up"},       {{-120, -120}, "down"},
        {{-110, 110}, "up"}, {{-106, -106}, "down"}, {{100, -100}, ""},
    };
    kf::Vec2 start{900, 500};
    for (bool touch : {false, true}) {
        for (const SwipeCase& c : cases) {
            auto& input = engine->GetInput();
            if (touch)
                input.QueueTouch(0, kf::TouchPhase::Began, start);
            else
                input.QueuePointerDown(start);
            Frames(1);
            EXPECT_TRUE(swipe->Tap());
            std::vector<std::string> seen;
            // Drag on well past the swipe: still one swipe per press.
            for (float f : {1.0f, 2.0f, 3.0f}) {
                if (touch)
                    input.QueueTouch(0, kf::TouchPhase::Moved, start + c.delta * f);
                else
                    input.QueuePointerMove(start + c.delta * (f == 1.0f ? 1.0f : 1.0f + f));
                Frames(1);
                if (!Direction(*swipe).empty()) seen.push_back(Direction(*swipe));
                if (!c.expected[0]) break;
            }
            if (touch)
                input.QueueTouch(0, kf::TouchPhase::Ended, start + c.delta);
            else
                input.QueuePointerUp(start + c.delta);
            Frames(1);
            std::vector<std::string> want;
            if (c.expected[0]) want.push_back(c.expected);
            EXPECT_EQ(seen, want) << (touch ? "touch " : "pointer ") << c.delta.x << "," << c.delta.y;
            EXPECT_FALSE(swipe->isDragging);
        }
    }
}
