// The controls around the field: pause and resume, the clear button, game over, and where the
// player's pointer reaches them on the real game screen.

#include <gtest/gtest.h>

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "ingame/ButtonControls.h"
#include "ingame/CameraShake.h"
#include "ingame/DictionaryScroll.h"
#include "ingame/LightningBlock.h"
#include "ingame/OverlayController.h"
#include "ingame/WindBlock.h"
#include "platform/core/EscapeKey.h"
#include "platform/core/ui/Image.h"
#include "platform/core/ui/Slider.h"
#include "platform/driver/Driver.h"
#include "playfield/Block.h"
#include "playfield/BlockAnimations.h"
#include "playfield/BlockPanel.h"
#include "playfield/Spawner.h"
#include "state/PlayerPrefsManager.h"
#include "tests/ingame/GameFixture.h"

namespace {

using kf::test::GameFixture;

// Shared helpers for the tests below. They look objects up by name on each call, so a test that
// swaps one overlay for another gets the current object and not one from before the swap.
class Controls : public GameFixture {
  protected:
    // Passing true to Find also reaches switched-off objects, which the tests need in order to
    // read ActiveSelf() as false on a hidden button. A missing name is reported with the name
    // itself as the message.
    kf::Object& Named(const char* name) {
        kf::Object* o = engine.Find(name, true);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // Children already marked Removing are left out, so an overlay destroyed this frame counts as
    // closed even while it still sits in the child list.
    int OverlayCount(const char* clone) {
        int n = 0;
        for (kf::Object* child : Named("Overlays").Children())
            n += child->Name() == clone && !child->Removing() ? 1 : 0;
        return n;
    }
    std::vector<Block*> Blocks() { return engine.FindComponents<Block>(true); }

    // A failed ASSERT here returns from Tap only, so the calling test carries on with its next
    // line, and the failure is still recorded.
    void Tap(const char* name) { ASSERT_TRUE(engine.Tap(Named(name))) << name; }
    void Pause() { Tap("Pause Button"); }
    void Resume() { Tap("Play Button"); }
    // Returns the first live child with that name, or null when there is none; callers use the
    // null as the sign that an overlay is closed. The "(Clone)" suffix belongs to the name and
    // must be passed.
    kf::Object* Overlay(const char* clone) {
        for (kf::Object* child : Named("Overlays").Children())
            if (child->Name() == clone && !child->Removing()) return child;
        return nullptr;
    }
    // Taps the button `button` inside the open overlay `clone`.
    void TapIn(const char* clone, const char* button) {
        kf::Object* overlay = Overlay(clone);
        ASSERT_NE(overlay, nullptr) << clone;
        // The name may be a path below the overlay, as in "Library Button/Button".
        kf::Object* target = overlay->FindChild(button);
        ASSERT_NE(target, nullptr) << button;
        ASSERT_TRUE(engine.Tap(*target)) << button;
    }
    // A block at (x, y) on a field the test lays out itself.
    Block* Place(const kf::TemplateRef& templ, int x, int y, const std::string& kana = "") {
        kf::Object& o = engine.Instantiate(templ, engine.Find("Blocks", true));
        o.SetPosition({static_cast<float>(x), static_cast<float>(y), 0.0f});
        Block* b = o.GetComponent<Block>();
        // With no speed the block keeps the cell it was given, so a test can count frames without
        // the layout changing under it.
        b->speed = 0.0f;
        // Blocks placed without kana, as the elemental ones are, keep their own text and stay out
        // of the tally.
        if (!kana.empty()) {
            b->SetText(kana);
            // The tally has to be raised by hand here to agree with the field. A kana not seen
            // before starts at 0, so one placed "ぬ" makes the entry {"ぬ", 1}.
            AI::ai->kanaInScene[kana] += 1;
        }
        return b;
    }
    // Empties both the field and its kana tally, since a leftover count would stand for blocks
    // that are gone. The frame at the end lets the destroyed blocks leave before a test places new
    // ones.
    void ClearField() {
        for (Block* b : Blocks())
            kf::Destroy(&b->Obj());
        AI::ai->kanaInScene.clear();
        Frames(1);
    }
    std::size_t RoutinesOfControls() { return engine.Routines().CountFor(ButtonControls::btnControls.Get()); }
    // Reading the clips also takes them off the backend, so a test calls this once and drops the
    // result to start from silence. The cast relies on the fixture running the engine with
    // HeadlessAudio. Landing sounds are filtered out because they come from falling rows and would
    // mix with the button clicks being counted.
    std::vector<std::string> Clips() {
        std::vector<std::string> clips;
        for (const auto& p : static_cast<kf::HeadlessAudio*>(engine.Audio())->TakePlayed())
            if (p.clip != "BlockLand") clips.push_back(p.clip);
        return clips;
    }
    // The screen pixel at the middle of what the object draws.
    kf::Vec2 Middle(kf::Object& o) {
        // For an object under a canvas this rectangle is already in canvas units; for one on the
        // field it is in world units and needs WorldToCanvas first. Both then share the last step
        // to screen pixels.
        kf::Rect r = o.WorldRect();
        kf::Vec2 centre{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
        return engine.CanvasToScreen(o.IsUnderCanvas() ? centre : engine.WorldToCanvas(centre));
    }
    // The hit must be the object itself, so this also fails when something lying over its middle
    // takes the pointer.
    void ExpectReachable(const char* name) {
        kf::Object& o = Named(name);
        EXPECT_EQ(engine.HitTest(Middle(o)), &o) << name;
    }
};

// Walks one screen through three states, choosing a mode, playing and paused, and tests the
// pointer in each with real screen positions instead of direct calls.
TEST_F(Controls, ThePointerReachesWhatThePlayerSeesInEachState) {
    ASSERT_TRUE(engine.LoadScreen("6-Game"));
    Frames(1);
    ExpectReachable("Challenge Button");
    ExpectReachable("Study Button");

    Start(true, 12);
    Seconds(2.5);  // the first row has landed
    // The points are kept because they are used again after the pause, when the same pixels must
    // no longer lead to a block.
    std::vector<kf::Vec2> blockPoints;
    for (Block* b : Blocks()) {
        blockPoints.push_back(Middle(b->Obj()));
        EXPECT_EQ(engine.HitTest(blockPoints.back()), &b->Obj()) << b->Obj().Name();
    }
    ASSERT_FALSE(blockPoints.empty());
    // A real press on a block selects it.
    engine.GetInput().QueuePointerDown(blockPoints[0]);
    // Press and release are both queued before the frame, so a single frame handles them as one
    // complete press.
    engine.GetInput().QueuePointerUp(blockPoints[0]);
    Frames(1);
    EXPECT_EQ(WordSpawner::currentGuess.size(), 1u);
    ExpectReachable("Pause Button");
    ExpectReachable("Clear Button");
    // The decorations around the field never stop the pointer.
    for (const char* name : {"Timer Track", "Chart", "multiplierAnimation", "Kanji Panel"})
        EXPECT_EQ(engine.Pick(Middle(Named(name))).blocker, nullptr) << name;

    ASSERT_TRUE(engine.Tap(Named("Pause Button")));
    Frames(1);
    ExpectReachable("Play Button");
    for (const char* name :
         {"Overlays/PauseOverlay(Clone)/Dictionary Button", "Overlays/PauseOverlay(Clone)/Settings Button",
          "Overlays/PauseOverlay(Clone)/Library Button/Button"})
        ExpectReachable(name);
    // The backdrop over the field takes the presses that land on it.
    for (kf::Vec2 p : blockPoints)
        EXPECT_EQ(engine.HitTest(p), nullptr);
}

// The path is play, pause, settings, pause, leave question, pause, play. Each Escape must undo
// just one step, so after every press the test checks both what closed and what is still open.
TEST_F(Controls, EscapeStepsBackThroughTheOverlaysOneAtATime) {
    Start(true, 12);
    // The frame after the press lets the overlay change settle before the next lookup.
    const auto escape = [this] {
        kf::PressEscapeTarget(engine);
        Frames(1);
    };
    escape();
    ASSERT_NE(Overlay("PauseOverlay(Clone)"), nullptr) << "Escape pauses";
    TapIn("PauseOverlay(Clone)", "Settings Button");
    Frames(1);
    escape();
    EXPECT_EQ(Overlay("SettingsOverlay(Clone)"), nullptr);
    ASSERT_NE(Overlay("PauseOverlay(Clone)"), nullptr) << "back from the settings to the pause overlay";
    TapIn("PauseOverlay(Clone)", "Library Button/Button");
    Frames(1);
    ASSERT_NE(Overlay("ExitPopup(Clone)"), nullptr);
    escape();
    EXPECT_EQ(Overlay("ExitPopup(Clone)"), nullptr) << "the leave question says no";
    // Closing the question must not be taken as a yes, which would have left the game screen.
    EXPECT_EQ(engine.ScreenName(), "6-Game");
    escape();
    EXPECT_EQ(Overlay("PauseOverlay(Clone)"), nullptr);
    EXPECT_TRUE(Named("Pause Button").ActiveSelf()) << "and the game goes on";

    // The game-over overlay has no cancel control: Escape leaves it be.
    AI::ai->GameOver();
    Frames(1);
    // False means that no control took the press, so the overlay count below must be unchanged.
    EXPECT_FALSE(kf::PressEscapeTarget(engine));
    EXPECT_EQ(OverlayCount("GameOverOverlay(Clone)"), 1);
}

TEST_F(Controls, GameOverHidesPauseAndPlayAndShowsOneOverlay) {
    Start(true, 12);
    EXPECT_TRUE(Named("Pause Button").ActiveSelf());
    EXPECT_FALSE(Named("Play Button").ActiveSelf());
    EXPECT_FALSE(Named("MenuOverlay").ActiveSelf());
    AI::ai->GameOver();
    // The second call checks that ending a game that has already ended adds no second overlay.
    AI::ai->GameOver();
    EXPECT_FALSE(Named("Pause Button").ActiveSelf());
    EXPECT_FALSE(Named("Play Button").ActiveSelf());
    EXPECT_TRUE(Named("MenuOverlay").ActiveSelf());
    EXPECT_EQ(OverlayCount("GameOverOverlay(Clone)"), 1);
}

// Runs the round trip once per mode and checks the same set of switches after the pause and after
// the resume: time scale, field, buttons, menu backdrop, row clock and the touchable flag of each
// block.
TEST_F(Controls, PauseStopsTheGameAndPlayResumesIt) {
    for (bool challenge : {true, false}) {
        SCOPED_TRACE(challenge ? "challenge" : "study");
        // Each mode gets its own engine, so nothing from the first pass reaches the second.
        // StartGameOp takes no engine argument, yet the game is then found in this one, so it has
        // to exist before that call.
        kf::Engine local;
        local.SetAudioBackend(std::make_unique<kf::HeadlessAudio>());
        kf::test::StartGameOp(challenge ? "challenge" : "study",
                              kf::test::WordsBody(kf::test::SampleWords(12)));
        for (int i = 0; i < 30; ++i)
            local.Step(FRAME_TICKS);
        // Read before the pause, because the pause switches the flag off and the study case
        // compares against the value from play.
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
        // The expected flag right after the resume. It is true only for a challenge without a
        // freeze; in a freeze the thaw has to switch the clock on, and a study game has no clock
        // to restore.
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
        // Cleared in all four cases, so a true seen later can only have been set by the resume.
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
    // The taps below use blocks 0 and 2, so at least three must be there.
    ASSERT_GE(blocks.size(), 3u);
    engine.Tap(blocks[0]->Obj());
    engine.Tap(blocks[2]->Obj());
    ASSERT_EQ(WordSpawner::currentGuess.size(), 2u);
    ASSERT_TRUE(engine.Tap(Named("Clear Button")));
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
    for (Block* b : Blocks()) {
        EXPECT_FALSE(b->blockSelected);
        kf::Color tint = b->Tint();
        // The four channels at 1 add up to 4, which is opaque white, the look of a block without a
        // highlight.
        EXPECT_EQ(tint.r + tint.g + tint.b + tint.a, 4.0f);
    }
}

// The driver's swipe over the field keeps the field's meaning: down calls a row in study mode,
// left clears the selection, up and right do neither.
TEST_F(Controls, DriverSwipesOverTheFieldCallARowAndClearTheSelection) {
    kf::DriverHost host;
    kf::Driver driver(engine, nullptr, host);
    auto swipe = [&](const char* dir) {
        // Builds one request line by hand; for "down" it reads {"op":"swipe","dir":"down"}. It
        // gives no position, so the driver picks where the swipe goes.
        std::string line = std::string(R"({"op":"swipe","dir":")") + dir + "\"}";
        auto answer = kf::Value::Parse(driver.Answer(line));
        ASSERT_TRUE(answer && answer->Find("ok")->AsBool()) << dir;
    };
    Start(false, 12);
    ASSERT_TRUE(Blocks().empty()) << "a study game waits for a swipe";
    // "left" belongs in this list too: with nothing selected it has nothing to clear, and it must
    // not call a row either.
    for (const char* dir : {"up", "right", "left"}) {
        swipe(dir);
        EXPECT_TRUE(Blocks().empty()) << dir;
    }
    swipe("down");
    ASSERT_EQ(Blocks().size(), 8u) << "swiped down, a row comes";
    // The row has to land before one of its blocks is tapped.
    Seconds(3);
    ASSERT_TRUE(engine.Tap(Blocks()[0]->Obj()));
    ASSERT_TRUE(Blocks()[0]->blockSelected);
    for (const char* dir : {"up", "right"}) {
        swipe(dir);
        EXPECT_TRUE(Blocks()[0]->blockSelected) << dir;
    }
    swipe("left");
    for (Block* b : Blocks())
        EXPECT_FALSE(b->blockSelected) << "swiped left, the selection goes";
    EXPECT_TRUE(WordSpawner::currentGuess.empty());
}

// The freeze must last 20 seconds of play however often the game is paused, so the test keeps two
// frame counts, one for play and one for everything.
TEST_F(Controls, APauseInAFreezeHoldsItAndTheThawComesAfterTwentySecondsOfPlay) {
    struct Pause {
        int atGameFrame;  // frames of play since the ice tap
        int frames;       // how long the game stays paused
    };
    struct Case {
        const char* name;
        std::vector<Pause> pauses;
        // The thaw is due after 20 * 60 = 1200 frames of play, with the paused frames on top. One
        // pause gives 1200 + 600 = 1800, or 30 * 60; two give 1200 + 600 + 180 = 1980, or 33 * 60.
        int wallFramesToThaw;
    } cases[] = {{"one 10 s pause", {{300, 600}}, 30 * 60},
                 // The thaw started by the first resume is cancelled by the second pause.
                 {"two pauses", {{300, 600}, {600, 180}}, 33 * 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(true, 12);
        Seconds(3);
        kf::Object& ice =
            engine.Instantiate(Spawner::spawner->elementalBlocks[0], engine.Find("Blocks", true));
        ice.SetPosition({3.0f, 2.0f, 0.0f});
        Frames(1);
        ASSERT_TRUE(engine.Tap(ice));
        BlockAnimations* field = BlockAnimations::item.Get();
        ASSERT_TRUE(field->iceStarted);
        // Both counts start right after the ice is tapped, so frame 0 is the start of the freeze.
        int played = 0, wall = 0;
        // Paused frames add to wall but not to played, and the difference between the two at the
        // end is the total time paused.
        auto run = [&](int frames, bool paused) {
            for (int i = 0; i < frames; ++i)
                Frames(1);
            wall += frames;
            if (!paused) played += frames;
        };
        for (const Pause& p : c.pauses) {
            // atGameFrame counts from the ice tap, so only the frames not yet played are run. In
            // the second case the second pause comes 600 - 300 = 300 frames after the first
            // resume.
            run(p.atGameFrame - played, false);
            ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
            // No routine may be left running for the controls during a pause. At the second pause
            // this shows that the wait begun by the first resume was stopped; left alone, it would
            // run beside the next one.
            EXPECT_EQ(engine.Routines().CountFor(ButtonControls::btnControls.Get()), 0u);
            run(p.frames, true);
            EXPECT_TRUE(field->iceStarted);
            ASSERT_TRUE(engine.Tap(*engine.Find("Play Button")));
            EXPECT_FALSE(Spawner::spawner->updateSpawnSeconds) << "the clock waits for the thaw";
            EXPECT_FALSE(BlockPanel::item->spawnEnabled) << "and so does the swipe";
            // Exactly one wait, which carries the rest of the freeze.
            EXPECT_EQ(engine.Routines().CountFor(ButtonControls::btnControls.Get()), 1u);
        }
        // Stops one frame short of the thaw: with 300 frames played this runs 899, with 600 it
        // runs 599. The ice must still hold at frame 1199 and be gone at 1200, which pins the
        // length to the frame.
        run(20 * 60 - 1 - played, false);
        EXPECT_TRUE(field->iceStarted);
        run(1, false);
        EXPECT_FALSE(field->iceStarted);
        EXPECT_EQ(wall, c.wallFramesToThaw);
        EXPECT_TRUE(Spawner::spawner->updateSpawnSeconds);
        EXPECT_TRUE(BlockPanel::item->spawnEnabled);
    }
}

// A resume must give back the state found at the pause and not simply open the row call, so the
// test pauses once with it shut and once with it open.
TEST_F(Controls, ResumeLeavesARowCallShutIfItWasShutAtThePause) {
    Start(false, 12);
    ASSERT_TRUE(BlockPanel::item->spawnEnabled);
    Named("Block Panel");
    // A swipe calls a row in; while it falls no other may be called.
    Spawner::spawner->SpawnNewBlocks();
    // Few enough frames that the row is still on its way down when the pause comes.
    Frames(5);
    ASSERT_FALSE(BlockPanel::item->spawnEnabled);
    Pause();
    Resume();
    EXPECT_FALSE(BlockPanel::item->spawnEnabled);
    // Clearing the selection is a separate switch and is open again even while the row call stays
    // shut.
    EXPECT_TRUE(BlockPanel::item->clearEnabled);
    Seconds(3);
    EXPECT_TRUE(BlockPanel::item->spawnEnabled) << "open again once the row is down";
    Pause();
    Resume();
    EXPECT_TRUE(BlockPanel::item->spawnEnabled);
}

// Runs two ways out, the back button and the play button, since a save tied to only one of them
// would lose the change on the other.
TEST_F(Controls, TheSettingsOverlayOpensOnTheStoredVolumesAndSavesThemOnEveryWayOut) {
    struct Case {
        bool challenge;
        bool leaveByResume;
        const char* badge;
    } cases[] = {{true, false, "Sprites/_Buttons/challengeMode"},
                 {false, true, "Sprites/_Buttons/studyMode"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaveByResume ? "resumed" : "back");
        // The two volumes differ so that sliders wired the wrong way round would show. Setting
        // them on each pass also undoes the 0.8 and 0 that the previous pass stored.
        PlayerPrefsManager::SetMasterSoundVolume(0.3f);
        PlayerPrefsManager::SetMasterSFXVolume(0.6f);
        Start(c.challenge, 12);
        ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
        ASSERT_TRUE(engine.Tap(*engine.Find("PauseOverlay(Clone)/Settings Button")));
        // No frame is stepped before this check, so the pause overlay must be out of reach as soon
        // as the tap returns.
        ASSERT_EQ(engine.Find("PauseOverlay(Clone)"), nullptr);
        auto* music = engine.Find("MusicSlider")->GetComponent<kf::Slider>();
        auto* effects = engine.Find("EffectsSlider")->GetComponent<kf::Slider>();
        EXPECT_FLOAT_EQ(music->Value01(), 0.3f);
        EXPECT_FLOAT_EQ(effects->Value01(), 0.6f);
        EXPECT_EQ(engine.Find("SettingsOverlay(Clone)/ModeImage")->GetComponent<kf::Image>()->Sprite(),
                  c.badge);
        // The players take their volume from the sliders while frames run, hence a frame here and
        // another after the sliders are moved.
        Frames(1);
        EXPECT_FLOAT_EQ(MusicManager::item->music->Volume(), 0.3f) << "from the overlay's first frame";

        // The sliders act at once, while the game stays paused.
        music->SetValue(0.8f);
        effects->SetValue(0.0f);
        Frames(1);
        EXPECT_FLOAT_EQ(MusicManager::item->music->Volume(), 0.8f);
        EXPECT_FLOAT_EQ(SFXManager::item->SFX->Volume(), 0.0f);
        EXPECT_EQ(PlayerPrefsManager::GetMasterSoundVolume(), 0.3f) << "stored only on the way out";

        if (c.leaveByResume) {
            ASSERT_TRUE(engine.Tap(*engine.Find("Play Button")));
            EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
        } else {
            ASSERT_TRUE(engine.Tap(*engine.Find("SettingsOverlay(Clone)/Back Button")));
            EXPECT_NE(engine.Find("PauseOverlay(Clone)"), nullptr);
        }
        EXPECT_EQ(engine.Find("SettingsOverlay(Clone)"), nullptr);
        EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSoundVolume(), 0.8f);
        EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSFXVolume(), 0.0f);

        // Opened again, it shows what was set.
        if (c.leaveByResume) {
            // Resuming closed all the overlays, so the game is paused again to get back to the
            // settings; the back button has already led to the pause overlay.
            ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
        }
        Frames(1);
        ASSERT_TRUE(engine.Tap(*engine.Find("PauseOverlay(Clone)/Settings Button")));
        // Looked up anew, because the earlier slider pointers belong to the overlay that was
        // closed.
        EXPECT_FLOAT_EQ(engine.Find("MusicSlider")->GetComponent<kf::Slider>()->Value01(), 0.8f);
        EXPECT_FLOAT_EQ(engine.Find("EffectsSlider")->GetComponent<kf::Slider>()->Value01(), 0.0f);
    }
}

TEST_F(Controls, OverlaysReplaceEachOtherWithFreshlyWiredButtons) {
    Start(true, 25);
    Pause();
    // A Ref turns false once its object is gone, which lets the test ask later whether this very
    // overlay was removed and not just replaced by one of the same name.
    kf::Ref<kf::Object> firstPause(Overlay("PauseOverlay(Clone)"));
    ASSERT_TRUE(firstPause);
    // Drops the sounds made so far, the pause click among them, so that only the five taps that
    // follow are counted: dictionary, back, settings, back, dictionary.
    Clips();
    TapIn("PauseOverlay(Clone)", "Dictionary Button");
    Frames(1);
    EXPECT_FALSE(firstPause);
    ASSERT_NE(Overlay("DictionaryOverlay(Clone)"), nullptr);
    EXPECT_EQ(DictionaryScroll::dictionary->alphabetizedList.size(), 25u);
    TapIn("DictionaryOverlay(Clone)", "Back Button");
    Frames(1);
    EXPECT_EQ(Overlay("DictionaryOverlay(Clone)"), nullptr);
    kf::Object* secondPause = Overlay("PauseOverlay(Clone)");
    ASSERT_NE(secondPause, nullptr);
    // The new pause overlay's buttons work.
    TapIn("PauseOverlay(Clone)", "Settings Button");
    EXPECT_NE(Overlay("SettingsOverlay(Clone)"), nullptr);
    TapIn("SettingsOverlay(Clone)", "Back Button");
    TapIn("PauseOverlay(Clone)", "Dictionary Button");
    EXPECT_EQ(Clips(), std::vector<std::string>(5, "ButtonClick")) << "one click a button";
    EXPECT_EQ(OverlayCount("PauseOverlay(Clone)") + OverlayCount("SettingsOverlay(Clone)"), 0);

    // The play button stays reachable from the dictionary: resuming closes it with the others.
    Resume();
    // The next check looks at the raw child list, which may still hold overlays marked Removing
    // until a frame has passed.
    Frames(1);
    EXPECT_EQ(Named("Overlays").Children().size(), 0u);
    EXPECT_EQ(kf::Time::TimeScale(), 1.0f);
}

TEST_F(Controls, TheLibraryButtonAsksBeforeLeavingOverThePauseOverlay) {
    Start(true, 12);
    Pause();
    Clips();
    TapIn("PauseOverlay(Clone)", "Library Button/Button");
    const auto& open = Named("Overlays").Children();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0]->Name(), "PauseOverlay(Clone)");
    EXPECT_EQ(open[1]->Name(), "ExitPopup(Clone)") << "made after the pause overlay, so drawn over it";
    EXPECT_EQ(Clips(), std::vector<std::string>{"ButtonClick"});
    EXPECT_EQ(kf::Time::TimeScale(), 0.0f) << "the game stays paused under the question";
}

// Each effect waits a while between the tap and the moment it fires. The test pauses in the middle
// of that wait and checks that paused time does not count towards it.
TEST_F(Controls, AStrikeOrAGustWaitingAtAPauseFiresAfterTheResume) {
    for (bool lightning : {true, false}) {
        SCOPED_TRACE(lightning ? "lightning" : "wind");
        Start(true, 12);
        Seconds(3);
        ClearField();
        // One bank word's blocks in row 1, another block in row 2 that neither effect takes.
        Word* word = AI::ai->GetWordsInPlay().front();
        std::vector<kf::Ref<Block>> taken;
        // Units fill the lanes from 1 upwards, so a word of three takes lanes 1 to 3. The special
        // block stands in lane 8 of the same row, so the word may have seven units at most.
        int lane = 1;
        for (const std::string& unit : word->kanaArray)
            taken.emplace_back(Place(Spawner::spawner->blockTemplate, lane++, 1, unit));
        Block* spare = Place(Spawner::spawner->blockTemplate, 1, 2, "ぬ");
        Block* special = Place(Spawner::spawner->elementalBlocks[lightning ? 1 : 2], 8, 1);
        kf::Ref<Block> specialRef(special);
        taken.push_back(specialRef);
        Frames(1);
        AI::ai->HighlightWordsInScene();
        if (!lightning) kf::Random::Seed(2);  // the gust must take row 1
        ASSERT_TRUE(engine.Tap(special->Obj()));
        // Guards the setup: had the seed picked another row, the gust would miss the word and the
        // later checks would mean nothing.
        if (!lightning) {
            ASSERT_EQ(static_cast<WindBlock*>(special)
                          ->yPositions[static_cast<std::size_t>(static_cast<WindBlock*>(special)->row)],
                      1);
        }
        for (int i = 0; i < 20; ++i)
            Frames(1);
        ASSERT_TRUE(engine.Tap(*engine.Find("Pause Button")));
        // 300 frames is far longer than either wait, so an effect that kept counting while paused
        // would have fired by now.
        for (int i = 0; i < 300; ++i)
            Frames(1);
        for (const auto& b : taken)
            EXPECT_TRUE(b) << "held over the pause";
        ASSERT_TRUE(engine.Tap(*engine.Find("Play Button")));
        // A resume makes the other blocks touchable again, but those already claimed by the effect
        // must stay out of the player's reach.
        for (const auto& b : taken)
            EXPECT_FALSE(b->touchable) << "still taken after the resume";
        EXPECT_TRUE(spare->touchable);
        // The waits are 60 frames for lightning and 30 for wind, with 20 already played, so 40 or
        // 10 remain. The loop below runs one fewer, 39 or 9, and the special block must still be
        // there.
        int left = (lightning ? 60 : 30) - 20;
        for (int i = 0; i < left - 1; ++i)
            Frames(1);
        EXPECT_TRUE(specialRef);
        // This frame ends the wait; the one after it gives the blocks time to go.
        Frames(1);
        Frames(1);
        for (const auto& b : taken)
            EXPECT_FALSE(b) << "fired once the wait was played out";
        // Compares the whole map, so a kana whose blocks are gone must have lost its entry too;
        // one left behind with a count of 0 would fail.
        EXPECT_EQ(AI::ai->kanaInScene, (std::map<std::string, int>{{"ぬ", 1}}));
    }
}

TEST_F(Controls, APauseHoldsTheCameraWhereItsShakeLeftIt) {
    Start(true, 12);
    kf::Object& cam = Named("Main Camera");
    auto* shake = cam.GetComponent<CameraShake>();
    ASSERT_NE(shake, nullptr);
    const kf::Vec3 rest = cam.LocalPosition();
    shake->shakeDuration = CameraShake::WRONG_ENTRY_SHAKE;
    Frames(3);
    const kf::Vec3 held = cam.LocalPosition();
    // If the camera stood at rest here, the paused frames below would prove nothing.
    ASSERT_NE(held, rest) << "the shake is under way";
    Pause();
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        ASSERT_EQ(cam.LocalPosition(), held) << "paused frame " << i;
    }
    // Three frames ran before the pause, so 3 / 60 = 0.05 s is used up, and the 30 paused frames
    // must take nothing more.
    EXPECT_NEAR(shake->shakeDuration, CameraShake::WRONG_ENTRY_SHAKE - 3.0f / 60.0f, 1e-6f)
        << "no shake time runs off while paused";
    Resume();
    Frames(1);
    EXPECT_NE(cam.LocalPosition(), held) << "the shake goes on after the resume";
    Seconds(0.25);
    // The time left must end at exactly 0 and the camera at exactly its starting place, with no
    // small offset remaining.
    EXPECT_EQ(shake->shakeDuration, 0.0f);
    EXPECT_EQ(cam.LocalPosition(), rest);
}

// Ends the game at its least tidy moment, while a cleared word's blocks are collapsing and the
// bank is moving up, and checks that both are settled afterwards. A word can go in two ways, so
// both are tried.
TEST_F(Controls, GameOverLeavesNoPuffAndNoHalfRisenBankUnderThePanel) {
    for (bool lightning : {false, true}) {
        SCOPED_TRACE(lightning ? "a strike" : "a word entered");
        Start(true, 12);
        Seconds(3);
        ClearField();
        // The top word goes, so every word below it has to rise.
        Word* word = Shown().front();
        std::vector<Block*> spelled;
        int lane = 1;
        for (const std::string& unit : word->kanaArray)
            spelled.push_back(Place(Spawner::spawner->blockTemplate, lane++, 1, unit));
        // The raw pointers in spelled are for tapping; these Refs are what can be asked after the
        // blocks are destroyed.
        std::vector<kf::Ref<Block>> refs(spelled.begin(), spelled.end());
        Block* bolt = lightning ? Place(Spawner::spawner->elementalBlocks[1], 8, 1) : nullptr;
        Frames(1);
        AI::ai->HighlightWordsInScene();
        if (lightning) {
            ASSERT_TRUE(engine.Tap(bolt->Obj()));
            // The strike has to choose the top word, or the words below it would have no reason to
            // rise.
            ASSERT_EQ(static_cast<LightningBlock*>(bolt)->struckWord.Get(), word);
            // One second plays out the strike's 60-frame wait, and the frame after it lets the
            // blocks go.
            Seconds(1.0);
            Frames(1);
        } else {
            for (Block* b : spelled) {
                ASSERT_TRUE(engine.Tap(b->Obj()));
                Frames(1);
            }
            // A second tap on the last block enters the word that the loop above has selected.
            ASSERT_TRUE(engine.Tap(spelled.back()->Obj()));
            Frames(1);
        }
        for (const kf::Ref<Block>& b : refs)
            ASSERT_FALSE(b) << "the word's blocks are gone";
        // Long enough for the bank to start closing up, and short enough that it has not finished;
        // the check below confirms it.
        Frames(12);
        std::vector<Word*> shown = Shown();
        ASSERT_TRUE(std::any_of(shown.begin(), shown.end(), [](const Word* w) {
            return w->speed > 0.0f || w->risePending;
        })) << "the bank is closing up";

        AI::ai->GameOver();
        Seconds(1);
        int puffs = 0;
        for (const auto& o : engine.Objects())
            puffs += o->Name().ends_with("Collapse(Clone)") && !o->Removing() ? 1 : 0;
        EXPECT_EQ(puffs, 0);
        // The words left stand on the top slots, one to a slot, still.
        shown = Shown();
        ASSERT_EQ(shown.size(), 9u);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // The height must equal the slot's exactly, and word i must be in slot i, so a word
            // stopped partway or two words sharing a slot would fail.
            EXPECT_EQ(shown[i]->Obj().Position().y, Bank().wordYSnapPos[i].first) << shown[i]->kana;
            EXPECT_EQ(shown[i]->speed, 0.0f) << shown[i]->kana;
            EXPECT_FALSE(shown[i]->risePending) << shown[i]->kana;
        }
    }
}

}  // namespace
