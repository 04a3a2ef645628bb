// Landing, the snap to the grid, the landing sound, game over above row 6 and lane compaction.
#include <string>
#include <vector>

#include "platform/core/Collider.h"
#include "tests/playfield/PlayfieldFixture.h"

using playfield_test::Game;

TEST(Snap, RoundsHalvesToEven) {
    struct Case {
        float in, out;
    };
    for (const Case& c : std::vector<Case>{{2.5f, 2.0f},
                                           {3.5f, 4.0f},
                                           {-2.5f, -2.0f},
                                           {6.49f, 6.0f},
                                           {6.5f, 6.0f},
                                           {6.51f, 7.0f},
                                           {7.5f, 8.0f},
                                           {0.9999f, 1.0f},
                                           {4.0f, 4.0f}})
        EXPECT_EQ(BlockAnimations::RoundHalfEven(c.in), c.out) << c.in;
}

namespace {

class Landing : public Game {
  protected:
    // A resting body whose top edge is at `top` in lane `x`.
    void Ledge(int x, float top) {
        auto& o = engine->CreateObject("Ledge");
        // The body is 0.1 high, so its centre lies 0.05 below the wanted top edge.
        o.SetPosition({static_cast<float>(x), top - 0.05f, 0});
        auto& c = o.AddComponent<kf::Collider>();
        c.size = {0.9f, 0.1f};
        c.isTrigger = false;
    }
    // A block of the game's kind, placed by hand.
    Block* PlaceBlock(float x, float y, float speed) {
        // Copies the spawner's own template, so the spawner must exist already; the tests call
        // this only after StartGame.
        auto& o = engine->Instantiate(Spawner::spawner->blockTemplate, engine->Find("Blocks"));
        o.SetPosition({x, y, 0});
        Block* b = o.GetComponent<Block>();
        b->speed = speed;
        return b;
    }
};

// One landing: the height before the snap, the height after it, and whether that rest ends the
// game.
struct RowCase {
    float landsAt;
    float row;
    bool gameOver;
};

class GameOverRow : public Landing, public ::testing::WithParamInterface<RowCase> {};

}  // namespace

TEST_P(GameOverRow, OnlyARestAboveRowSixEndsTheGame) {
    const RowCase c = GetParam();
    StartGame(true);
    Settle();
    // The ledge's top lies half a unit below the block's position, so for 6.51 it is at 6.01. The
    // block starts there with speed 0 and has no distance to fall, which is why one frame is
    // enough for the snap.
    Ledge(3, c.landsAt - 0.5f);
    Block* b = PlaceBlock(3, c.landsAt, 0.0f);
    Frames(1);
    EXPECT_EQ(b->Obj().Position().y, c.row);
    EXPECT_EQ(ai->gameOver, c.gameOver);
}

INSTANTIATE_TEST_SUITE_P(Rows, GameOverRow,
                         ::testing::Values(RowCase{6.49f, 6.0f, false}, RowCase{6.5f, 6.0f, false},
                                           RowCase{6.51f, 7.0f, true}));

TEST_F(Landing, SeventhBlockOfALaneRestsInRowSevenAndEndsTheGame) {
    StartGame(true);
    Settle();
    // These five blocks fill rows 2 to 6; row 1 is left out because the lane's sixth block is
    // already there after StartGame and Settle.
    for (int row = 2; row <= 6; ++row)
        PlaceBlock(4, static_cast<float>(row), 0.0f);
    Frames(2);
    EXPECT_FALSE(ai->gameOver) << "six blocks in a lane are still in play";
    Block* seventh = PlaceBlock(4, 8.0f, Block::DEFAULT_SPEED);
    Settle();
    EXPECT_EQ(seventh->Obj().Position().y, 7.0f);
    EXPECT_TRUE(ai->gameOver);
}

TEST_F(Game, ARowLandingTogetherPlaysOneSound) {
    StartGame(false);
    Frames(1);
    Swipe({0, -300});
    Played();
    Settle();
    // Other clips may have been played as well, so only the landing clip is counted.
    std::vector<kf::HeadlessAudio::Played> landings;
    for (auto& p : audio->TakePlayed())
        if (p.clip == "BlockLand") landings.push_back(p);
    ASSERT_EQ(landings.size(), 1u) << "eight landings in one frame";
    EXPECT_NEAR(landings[0].volume, Block::BLOCK_VOLUME, 1e-5);
    // Settle stops one frame after the landing.
    EXPECT_TRUE(BlockAnimations::item->soundDisabled);
    // Counting the frame Settle has used, the sound is still off five frames after the landing and
    // on again after six, which fits 0.1 s at sixty frames a second.
    Frames(4);
    EXPECT_TRUE(BlockAnimations::item->soundDisabled);
    Frames(1);
    EXPECT_FALSE(BlockAnimations::item->soundDisabled) << "open again 0.1 s later";
}

TEST_F(Landing, CompactionSetsTheLowestBlockFallingFastest) {
    StartGame(false);
    Frames(1);
    std::vector<Block*> lane;
    for (int row = 1; row <= 4; ++row)
        lane.push_back(PlaceBlock(2, static_cast<float>(row), 0.0f));
    Block* falling = PlaceBlock(2, 7.5f, 1.0f);
    Frames(2);
    kf::Destroy(&lane[0]->Obj());
    Frames(1);
    // The gap is row 1 of lane 2. Each resting block above it starts 0.5 slower than the one
    // below, 4.0, 3.5 and 3.0, so a higher block does not run into the one it follows.
    BlockAnimations::item->MoveBlocksInLane({2, 1});
    EXPECT_EQ(lane[1]->speed, 4.0f);
    EXPECT_EQ(lane[2]->speed, 3.5f);
    EXPECT_EQ(lane[3]->speed, 3.0f);
    EXPECT_EQ(falling->speed, 1.0f) << "a falling block is left to land on its own";
    Settle();
    EXPECT_EQ(lane[1]->Obj().Position().y, 1.0f);
    EXPECT_EQ(lane[2]->Obj().Position().y, 2.0f);
    EXPECT_EQ(lane[3]->Obj().Position().y, 3.0f);
    EXPECT_EQ(falling->Obj().Position().y, 4.0f);
}

TEST_F(Landing, TwoGapsInOneLaneCloseInOneCompaction) {
    StartGame(false);
    Frames(1);
    std::vector<Block*> lane;
    for (int row = 1; row <= 5; ++row)
        lane.push_back(PlaceBlock(5, static_cast<float>(row), 0.0f));
    Frames(2);
    // The positions are read from the blocks themselves, so they must be taken before the blocks
    // are destroyed.
    auto positions = BlockAnimations::GetBlockPositions({lane[1], lane[3]});
    EXPECT_EQ(positions, (std::vector<GridPos>{{5, 2}, {5, 4}}));
    kf::Destroy(&lane[1]->Obj());
    kf::Destroy(&lane[3]->Obj());
    Frames(1);
    BlockAnimations::item->MoveBlocks(positions);
    // Both gaps share one series of speeds: the block from row 3 gets 4.0 and the one from row 5
    // gets 3.5. The first falls one row and the second two, since both gaps are below it. The
    // block in row 1 has no gap below and keeps speed 0.
    EXPECT_EQ(lane[2]->speed, 4.0f);
    EXPECT_EQ(lane[4]->speed, 3.5f);
    EXPECT_EQ(lane[0]->speed, 0.0f);
    Settle();
    EXPECT_EQ(lane[0]->Obj().Position().y, 1.0f);
    EXPECT_EQ(lane[2]->Obj().Position().y, 2.0f);
    EXPECT_EQ(lane[4]->Obj().Position().y, 3.0f);
}

TEST_F(Landing, NeighbouringLanesNeverTouch) {
    StartGame(false);
    Frames(1);
    // Side by side at the same height in the air: neither stops the other.
    Block* left = PlaceBlock(6, 5.0f, 4.0f);
    // Equal heights and speeds keep the pair level as they fall, so any contact between lanes
    // would have the whole way down to show itself.
    Block* right = PlaceBlock(7, 5.0f, 4.0f);
    Frames(10);
    // A landed block would have speed 0, so a positive speed after ten frames means neither has
    // taken the other for ground.
    EXPECT_GT(left->speed, 0.0f);
    EXPECT_GT(right->speed, 0.0f);
    Settle();
    EXPECT_EQ(left->Obj().Position().y, 1.0f);
    EXPECT_EQ(right->Obj().Position().y, 1.0f);
}
