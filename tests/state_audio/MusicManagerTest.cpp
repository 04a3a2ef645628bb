// The run's music: the start fade, the dip on the game screen, track changes, fades that stand
// still while the game is paused, and copies brought by later screens.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "StateAudioFixture.h"
#include "audio/MusicManager.h"
#include "state/PlayerPrefsManager.h"

namespace state_audio_test {
namespace {

// Runs MusicManager at 60 frames per second and reads the level from its player, so a fade rate
// becomes a step per frame that can be counted. A test stores a volume, loads the menu screen and
// waits for the fade-in, then loads another screen, changes the track or starts a fade routine.
// The volume has to be stored before the load, because the fade-in aims at the stored level. A
// fade may pass its target by part of its last step, so the bounds allow one step of overshoot.
constexpr float FRAME_SECONDS = 1.0f / 60.0f;

// A component of the game screen that runs the game-over fade-out, as the game state does.
class FadeHolder : public kf::Component {};

class MusicManagerTest : public StateAudioTest {
  protected:
    void SetUp() override {
        StateAudioTest::SetUp();
        screens.Write("3-Main Menu", ScreenWith(MANAGER_OBJECTS));
        screens.Write("6-Game", ScreenWith(MANAGER_OBJECTS));
    }
    // Menu music faded in fully to the stored level.
    void OpenMenu(float storedVolume) {
        Prefs().SetFloat(PlayerPrefsManager::MASTER_SOUND_KEY, storedVolume);
        Load("3-Main Menu");
        // A full fade-in takes storedVolume * 180 frames at 1/180 a frame, so 0.5 needs 90. The
        // five spare frames make up for the cut to int; waiting longer does no harm, since the
        // level then stands still.
        Frames(static_cast<int>(storedVolume * 180.0f) + 5);
    }
};

TEST_F(MusicManagerTest, MenuTrackFadesInAtAThirdPerSecondToTheStoredVolume) {
    Prefs().SetFloat(PlayerPrefsManager::MASTER_SOUND_KEY, 0.5f);
    Load("3-Main Menu");
    ASSERT_TRUE(MusicManager::item);
    Frames(1);
    const kf::HeadlessAudio::PlayerState* state = StateOf(*MusicManager::item->music);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->clip, "MenuMusic");
    EXPECT_TRUE(state->loop);
    EXPECT_TRUE(state->playing);
    EXPECT_TRUE(MusicManager::item->menuMusicPlaying);
    EXPECT_NEAR(MusicVolume(), 1.0f / 180.0f, 1e-5);

    Frames(44);  // 0.75 s
    EXPECT_NEAR(MusicVolume(), 0.25f, 1e-4);
    // Frame 88 stands at 88 / 180 = 0.489, two steps short of 0.5, so the level has not jumped to
    // its target.
    Frames(43);
    EXPECT_LT(MusicVolume(), 0.5f);
    Frames(60);
    EXPECT_GE(MusicVolume(), 0.5f);
    EXPECT_LE(MusicVolume(), 0.5f + 1.0f / 180.0f + 1e-5f);  // at most one step past
    EXPECT_EQ(StateOf(*MusicManager::item->music)->volume, MusicVolume());
}

struct DipCase {
    float stored;
    float live;  // a level set live over the stored one (the settings overlay), or < 0
    // The smaller of 0.2 and the stored level. The live level has no say in it: stored 0.1 with
    // live 0.5 still gives 0.1.
    float dipped;
};

class MusicDipTest : public MusicManagerTest, public ::testing::WithParamInterface<DipCase> {};

TEST_P(MusicDipTest, GameScreenDipsTheMenuMusicToAtMostTheMenuMinimum) {
    const DipCase c = GetParam();
    OpenMenu(c.stored);
    // Set once the fade-in has ended, so that no running fade moves the level again.
    if (c.live >= 0.0f) MusicManager::item->ChangeVolume(c.live);
    const float before = MusicVolume();
    // A fade-in that fell short would let the dip checks below pass for the wrong reason.
    ASSERT_GE(before, std::max(c.stored, c.live));

    Load("6-Game");
    const float step = 2.5f * FRAME_SECONDS;
    // Music already at or under the target has nothing to come down from, so the speed check is
    // left out.
    if (before > c.dipped) {
        Frames(2);  // moving at 2.5 per second, not at once
        // Three steps after two frames, since the dip takes its first step with the load itself.
        // From 0.5 this gives 0.5 - 3 * 0.0417 = 0.375.
        EXPECT_NEAR(MusicVolume(), before - 3.0f * step, 1e-4);
        EXPECT_GT(MusicVolume(), c.dipped);
    }
    Frames(60);
    EXPECT_LE(MusicVolume(), c.dipped + 1e-5f);
    // The last step may pass the target, but by less than one step: from 0.5, eight steps of
    // 0.0417 end at 0.167, above the bound of 0.158.
    EXPECT_GT(MusicVolume(), c.dipped - step - 1e-4f);
    EXPECT_TRUE(MusicManager::item->menuMusicPlaying);
    EXPECT_EQ(StateOf(*MusicManager::item->music)->clip, "MenuMusic");
    EXPECT_TRUE(StateOf(*MusicManager::item->music)->playing);
}

INSTANTIATE_TEST_SUITE_P(StoredVolumes, MusicDipTest,
                         ::testing::Values(DipCase{0.5f, -1.0f, 0.2f}, DipCase{1.0f, -1.0f, 0.2f},
                                           DipCase{0.1f, -1.0f, 0.1f}, DipCase{0.1f, 0.5f, 0.1f}));

TEST_F(MusicManagerTest, OtherScreensLeaveTheMusicAlone) {
    screens.Write("4-Library", ScreenWith(MANAGER_OBJECTS));
    OpenMenu(0.6f);
    const float level = MusicVolume();
    Load("4-Library");
    // Half a second is long enough for a dip at 2.5 per second to show.
    Frames(30);
    EXPECT_FLOAT_EQ(MusicVolume(), level);
}

TEST_F(MusicManagerTest, ChangeMusicFadesTheNewTrackInFromSilenceAndStandsStillWhilePaused) {
    OpenMenu(0.3f);
    // Drops the menu track's start, so that the list read below holds just what ChangeMusic
    // starts.
    audio->TakePlayed();

    kf::Time::SetTimeScale(0.0f);
    Frames(1);  // the pause takes hold from the next frame
    MusicManager::item->ChangeMusic(MusicManager::GAME_TRACK);
    const kf::HeadlessAudio::PlayerState* state = StateOf(*MusicManager::item->music);
    EXPECT_EQ(state->clip, "GameMusic");
    EXPECT_TRUE(state->loop);
    EXPECT_FALSE(MusicManager::item->menuMusicPlaying);
    auto played = audio->TakePlayed();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "GameMusic");
    EXPECT_EQ(played[0].role, "music");

    Frames(60);
    // On a running clock one second at 0.5 per second would have reached the stored 0.3. At time
    // scale 0 a step adds nothing, although the new clip has already been started.
    EXPECT_FLOAT_EQ(MusicVolume(), 0.0f);

    kf::Time::SetTimeScale(1.0f);
    Frames(30);  // 0.5 per second
    EXPECT_NEAR(MusicVolume(), 0.25f, 1e-4);
    Frames(30);
    // 0.3 is reached after 36 steps, so the fade ends within these 30 frames and the remaining 24
    // must leave the level alone.
    EXPECT_GE(MusicVolume(), 0.3f);
    EXPECT_LE(MusicVolume(), 0.3f + 0.5f * FRAME_SECONDS + 1e-5f);

    MusicManager::item->ChangeMusic(MusicManager::MENU_TRACK);
    EXPECT_TRUE(MusicManager::item->menuMusicPlaying);
    EXPECT_EQ(StateOf(*MusicManager::item->music)->clip, "MenuMusic");
    // The first step is taken inside ChangeMusic, before another frame runs: 0.5 / 60 = 0.0083.
    EXPECT_NEAR(MusicVolume(), 0.5f * FRAME_SECONDS, 1e-5);  // from silence again
}

TEST_F(MusicManagerTest, UnknownTrackIsLoggedAndChangesNothing) {
    OpenMenu(0.3f);
    const float level = MusicVolume();
    // 2 and -1 belong to neither track. They have to be turned down before the player is touched,
    // or the clip and level checked below would have changed.
    MusicManager::item->ChangeMusic(2);
    MusicManager::item->ChangeMusic(-1);
    EXPECT_EQ(kf::Log::TakeErrors(), (std::vector<std::string>{"No music track 2", "No music track -1"}));
    EXPECT_TRUE(MusicManager::item->menuMusicPlaying);
    EXPECT_EQ(StateOf(*MusicManager::item->music)->clip, "MenuMusic");
    EXPECT_FLOAT_EQ(MusicVolume(), level);
}

TEST_F(MusicManagerTest, GameOverFadeRunsOnItsOwnerAndEndsWithIt) {
    OpenMenu(0.6f);
    Load("6-Game");
    // Lets the dip finish: about ten steps bring 0.6 to 0.18, just under 0.2, and no dip is left
    // to pull against the new track's fade-in.
    Frames(30);
    MusicManager::item->ChangeMusic(MusicManager::GAME_TRACK);
    Frames(120);
    ASSERT_GE(MusicVolume(), 0.6f);

    kf::Object& ai = engine->CreateObject("AI");
    auto& holder = ai.AddComponent<FadeHolder>();
    // The routine belongs to the holder, not to the manager, so it ends when the holder's object
    // goes. Its first step runs inside StartRoutine, which is why afterFirst is read before a
    // frame has passed. The speed is 0.1 per given interval: 0.02 makes 5 per second here, and
    // 0.04 makes 2.5 in the pause test.
    kf::RoutineId fade = holder.StartRoutine(MusicManager::item->FadeOut(0.02f, 0.0f));
    const float afterFirst = MusicVolume();
    Frames(2);  // 5 per second
    EXPECT_NEAR(MusicVolume(), afterFirst - 2.0f * 5.0f * FRAME_SECONDS, 1e-4);
    // Three steps of 0.083 take 0.6 down to about 0.35, so the fade still has a way to go when its
    // owner is destroyed.
    EXPECT_TRUE(holder.RoutineRunning(fade));

    // Leaving the game screen first stops the fade where it is.
    engine->Destroy(&ai);
    Frames(1);
    const float left = MusicVolume();
    EXPECT_GT(left, 0.0f);
    Frames(30);
    EXPECT_FLOAT_EQ(MusicVolume(), left);

    kf::Object& ai2 = engine->CreateObject("AI");
    auto& holder2 = ai2.AddComponent<FadeHolder>();
    fade = holder2.StartRoutine(MusicManager::item->FadeOut(0.02f, 0.0f));
    Frames(30);
    EXPECT_FLOAT_EQ(MusicVolume(), 0.0f);
    EXPECT_FALSE(holder2.RoutineRunning(fade));
}

TEST_F(MusicManagerTest, FadeOutWithANegativeEndDoesNothing) {
    OpenMenu(0.4f);
    const float level = MusicVolume();
    kf::Object& owner = engine->CreateObject("Owner");
    auto& holder = owner.AddComponent<FadeHolder>();
    // NaN compares false with every number, so a plain "end < 0" check would let it through; it
    // must be refused just as -0.1 is.
    for (float end : {-0.1f, std::numeric_limits<float>::quiet_NaN()}) {
        kf::RoutineId id = holder.StartRoutine(MusicManager::item->FadeOut(0.02f, end));
        // The routine is over by the time StartRoutine returns, because it gives up before its
        // first wait.
        EXPECT_FALSE(holder.RoutineRunning(id));
    }
    Frames(10);
    EXPECT_FLOAT_EQ(MusicVolume(), level);
}

TEST_F(MusicManagerTest, FadeStartedDuringAPauseWaitsForTheGameClock) {
    OpenMenu(0.5f);
    const float level = MusicVolume();
    kf::Time::SetTimeScale(0.0f);
    // Without this frame the fade's first step, taken inside StartRoutine, would still see the
    // running clock and lower the level.
    Frames(1);
    kf::Object& owner = engine->CreateObject("Owner");
    owner.AddComponent<FadeHolder>().StartRoutine(MusicManager::item->FadeOut(0.04f, 0.1f));
    Frames(45);
    EXPECT_FLOAT_EQ(MusicVolume(), level);
    kf::Time::SetTimeScale(1.0f);
    Frames(1);
    EXPECT_NEAR(MusicVolume(), level - 2.5f * FRAME_SECONDS, 1e-4);
}

TEST_F(MusicManagerTest, LaterCopyRemovesItselfAndTheTrackGoesOn) {
    screens.Write("4-Library", ScreenWith(MANAGER_OBJECTS));
    OpenMenu(0.5f);
    kf::Ref<MusicManager> first = MusicManager::item;
    // Kept to show later that the survivor plays through its own player and not through the
    // copy's.
    kf::AudioPlayer* player = first->music.Get();
    audio->TakePlayed();

    Load("4-Library");
    EXPECT_EQ(engine->FindComponents<MusicManager>(true).size(), 1u);  // the copy is on its way out
    Frames(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(MusicManager::item.Get(), first.Get());
    EXPECT_EQ(first->music.Get(), player);
    EXPECT_EQ(engine->Objects().size(), 2u);   // the two managers, no copies
    EXPECT_TRUE(audio->TakePlayed().empty());  // no restart of the track
    const kf::HeadlessAudio::PlayerState* state = StateOf(*player);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->clip, "MenuMusic");
    EXPECT_TRUE(state->playing);
    EXPECT_GE(player->Volume(), 0.5f);
}

TEST_F(MusicManagerTest, SharedTemplatesMakeOneSetOfManagersForTheRun) {
    // copy_file creates no directories, so the target folder has to exist first.
    std::filesystem::create_directories(screens.Dir() / "Shared");
    std::filesystem::copy_file(std::filesystem::path(KANAFALL_TEST_SCREENS_DIR) / "Shared/Managers.json",
                               screens.Dir() / "Shared/Managers.json");
    // Both screens name the same templates through a ManagerLoader and carry no managers as
    // objects of their own.
    const std::string loader = R"({"include": ["Shared/Managers"], "objects": [{"name": "Managers",
        "components": [{"type": "ManagerLoader", "musicManager": "MusicManager", "sfxManager": "SFXManager",
        "responseDetails": "ResponseDetails"}]}]})";
    screens.Write("1-Title", loader);
    screens.Write("6-Game", loader);

    Prefs().SetFloat(PlayerPrefsManager::MASTER_SOUND_KEY, 0.5f);
    Load("1-Title");
    Frames(100);
    ASSERT_TRUE(MusicManager::item);
    ASSERT_TRUE(SFXManager::item);
    EXPECT_NE(kf::Find("MusicManager"), nullptr);
    EXPECT_NE(kf::Find("SFXManager"), nullptr);
    EXPECT_NE(kf::Find("ResponseDetails"), nullptr);
    // What the driver's "audio" answer shows.
    const kf::HeadlessAudio::PlayerState* music = audio->Music();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->clip, "MenuMusic");
    EXPECT_TRUE(music->playing);
    EXPECT_GE(music->volume, 0.5f);

    kf::Ref<MusicManager> first = MusicManager::item;
    Load("6-Game");
    Frames(30);
    EXPECT_EQ(MusicManager::item.Get(), first.Get());
    EXPECT_EQ(engine->FindComponents<MusicManager>(true).size(), 1u);
    EXPECT_EQ(engine->FindComponents<SFXManager>(true).size(), 1u);
    EXPECT_EQ(engine->FindComponents<ResponseDetails>(true).size(), 1u);
    // From 0.5 the dip needs about eight steps, well within the 30 frames, and may end up to one
    // step under MENU_MIN.
    EXPECT_NEAR(audio->Music()->volume, MusicManager::MENU_MIN, 2.5f * FRAME_SECONDS);
    SFXManager::PlayClick();
    auto played = audio->TakePlayed();
    // Nothing was taken from the list earlier in this test, so it also holds the menu track's
    // start; the click is the last entry.
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().clip, "ButtonClick");
    EXPECT_EQ(played.back().role, "effects");
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

}  // namespace
}  // namespace state_audio_test
