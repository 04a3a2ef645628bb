// The controls around the field: pause and resume, the clear button, and game over.

#include <gtest/gtest.h>

#include "ingame/ButtonControls.h"
#include "ingame/OverlayController.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/Spawner.h"
#include "tests/ingame/GameFixture.h"

namespace {

using kf::test::GameFixture;

class Controls : public GameFixture {
  protected:
    kf::Object& Named(const char* name) {
        kf::Object* o = engine.Find(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    int OverlayCount(const char* clone) {
        int n = 0;
        for (kf::Object* child : Named("Overlays").Children())
            n += child->Name() == clone && !child->Removing() ? 1 : 0;
        return n;
    }
    std::vector<Block*> Blocks() { return engine.FindComponents<Block>(true); }
};

TEST_F(Controls, GameOverHidesPauseAndPlayAndShowsOneOverlay) {
    Start(true, 12);
    EXPECT_TRUE(Named("Pause Button").ActiveSelf());
    EXPECT_FALSE(Named("Play Button").ActiveSelf());
    EXPECT_FALSE(Named("MenuOverlay").ActiveSelf());
    AI::ai->GameOver();
    AI::ai->GameOver();
    EXPECT_FALSE(Named("Pause Button").ActiveSelf());
    EXPECT_FALSE(Named("Play Button").ActiveSelf());
    EXPECT_TRUE(Named("MenuOverlay").ActiveSelf());
    EXPECT_EQ(OverlayCount("GameOverOverlay(Clone)"), 1);
}

TEST_F(Controls, PauseStopsTheGameAndPlayResumesIt) {
    for (bool challenge : {true, false}) {
        SCOPED_TRACE(challenge ? "challenge" : "study");
        kf::Engine local;
        local.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        kf::test::StartGameOp(challenge ? "challenge" : "study",
                              kf::test::WordsBody(kf::test::SampleWords(12)));
        for (int i = 0; i < 30; ++i)
            local.Step(FRAME_TICKS);
        bool spawnClock = Spawner::spawner->updateSpawnSeconds;
        ASSERT_TRUE(local.Tap(*local.Find("Pause Button")));
        EXPECT_EQ(kf::Time::TimeScale(), 0.0f);
        EXPECT_FALSE(local.Find("Blocks", true)->ActiveSelf());
        EXPECT_TRUE(local.Find("Play Button", true)->ActiveSelf());
        EXPECT_FALSE(local.Find("Pause Button", true)->ActiveSelf());
        EXPECT_TRUE(local.Find("MenuOverlay", true)->ActiveSelf());
        EXPECT_NE(local.Find("Overlays/PauseOverlay(Clone)"), nullptr);
        EXPECT_FALSE(Spawner::spawner->updateSpawnSeconds);
        for (Block* b : local.FindComponents<Block>(true))
            EXPECT_FALSE(b->touchable);

        ASSERT_TRUE(local.Tap(*local.Find("Play Button")));
        local.Step(FRAME_TICKS);
        EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
        EXPECT_TRUE(local.Find("Blocks", true)->ActiveSelf());
        EXPECT_FALSE(local.Find("Play Button", true)->ActiveSelf());
        EXPECT_FALSE(local.Find("MenuOverlay", true)->ActiveSelf());
        EXPECT_EQ(local.Find("Overlays/PauseOverlay(Clone)"), nullptr);
        // Study mode has no row clock to switch back on.
        EXPECT_EQ(Spawner::spawner->updateSpawnSeconds, challenge ? true : spawnClock);
        for (Block* b : local.FindComponents<Block>(true))
            EXPECT_TRUE(b->touchable);
    }
}

TEST_F(Controls, ResumingDuringAFreezeLeavesTheRowClockToTheThaw) {
    struct Case {
        bool challenge;
        bool frozen;
        bool clockAfterResume;
    } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.challenge ? "challenge" : "study") << (c.frozen ? " frozen" : ""));
        kf::Engine local;
        local.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        kf::test::StartGameOp(c.challenge ? "challenge" : "study",
                              kf::test::WordsBody(kf::test::SampleWords(12)));
        local.Step(FRAME_TICKS);
        ASSERT_TRUE(local.Tap(*local.Find("Pause Button")));
        // A freeze switches the row clock off as it starts.
        BlockAnimations::item->iceStarted = c.frozen;
        Spawner::spawner->updateSpawnSeconds = false;
        ASSERT_TRUE(local.Tap(*local.Find("Play Button")));
        EXPECT_EQ(Spawner::spawner->updateSpawnSeconds, c.clockAfterResume);
        EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
    }
}

TEST_F(Controls, ClearButtonDeselectsEveryBlock) {
    Start(true, 12);
    Seconds(2.5);  // the first row has landed
    std::vector<Block*> blocks = Blocks();
    ASSERT_GE(blocks.size(), 3u);
    engine.Tap(blocks[0]->Obj());
    engine.Tap(blocks[2]->Obj());
    ASSERT_EQ(WordSpawner::currentGuess.size(), 2u);
    ASSERT_TRUE(engine.Tap(Named("Clear Button")));
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    for (Block* b : Blocks()) {
        EXPECT_FALSE(b->blockSelected);
        kf::Color tint = b->Tint();
        EXPECT_EQ(tint.r + tint.g + tint.b + tint.a, 4.0f);
    }
}

}  // namespace
