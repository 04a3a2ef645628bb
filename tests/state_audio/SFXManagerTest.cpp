// The effects: loudness by clip name, one effect at a time on the shared player, the chosen
// effects volume, and copies brought by later screens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StateAudioFixture.h"
#include "audio/SFXManager.h"
#include "state/PlayerPrefsManager.h"

namespace state_audio_test {
namespace {

// Plays effects through SFXManager's static calls and checks what the recording backend was told
// to start. The loudness of an effect is the manager's base volume times a factor looked up by
// clip name; the base comes from the stored setting at load and changes later through
// ChangeSFXVolume. OpenMenu brings the manager up and empties the record, and OnlyEffect then
// takes the single effect started since. A test that needs a stored volume has to write it before
// OpenMenu.
class SFXManagerTest : public StateAudioTest {
  protected:
    void SetUp() override {
        StateAudioTest::SetUp();
        screens.Write("3-Main Menu", ScreenWith(MANAGER_OBJECTS));
        screens.Write("4-Library", ScreenWith(MANAGER_OBJECTS));
    }
    void OpenMenu() {
        Load("3-Main Menu");
        Frames(1);
        // Drops the starts recorded while the screen came up, so that a test sees only its own.
        audio->TakePlayed();
    }
    // The one effect started since the last call.
    kf::HeadlessAudio::Played OnlyEffect() {
        std::vector<kf::HeadlessAudio::Played> effects;
        for (auto& p : audio->TakePlayed())
            if (p.role == "effects") effects.push_back(p);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used here. With no effect recorded, an empty record is returned, so the caller's
        // checks fail instead of reading from an empty vector.
        EXPECT_EQ(effects.size(), 1u);
        return effects.empty() ? kf::HeadlessAudio::Played{} : effects.back();
    }
};

TEST_F(SFXManagerTest, EachEffectPlaysAtTheEffectsVolumeTimesItsFactor) {
    struct Case {
        const char* clip;
        float factor;
    };
    const Case cases[] = {
        {"Correct1", 0.7f},
        {"Correct2", 0.7f},
        {"Incorrect", 0.8f},
        {"GameOver", 0.8f},
        {"ModeSelect", 0.6f},
        {"Snow", 0.7f},
        {"Electric", 0.7f},
        {"Wind", 0.8f},
        {"ButtonClick", 0.7f},
        {"2xMultiplier", 0.8f},
        {"3xMultiplier", 0.8f},
        // Names are compared exactly: anything else plays at the common factor.
        {"BlockLand", 0.7f},
        {"gameover", 0.7f},
        {"Wind ", 0.7f},
        {"", 0.7f},
    };
    Prefs().SetFloat(PlayerPrefsManager::MASTER_SFX_KEY, 0.5f);
    OpenMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clip);
        // The factor alone, without the player's chosen volume: "Wind" gives 0.8 here and starts
        // at 0.5 * 0.8 = 0.4.
        EXPECT_FLOAT_EQ(SFXManager::GetSFXVolume(c.clip), c.factor);
        SFXManager::PlaySound(c.clip);
        if (std::string(c.clip).empty()) continue;  // nothing to start
        auto effect = OnlyEffect();
        EXPECT_EQ(effect.clip, c.clip);
        EXPECT_FLOAT_EQ(effect.volume, 0.5f * c.factor);
    }
    // The base stays the chosen volume, not the last effect's loudness.
    EXPECT_FLOAT_EQ(SFXManager::item->defaultVolume, 0.5f);
}

TEST_F(SFXManagerTest, CatalogueFieldsNameTheSoundAssets) {
    OpenMenu();
    const SFXManager& sfx = *SFXManager::item;
    const std::vector<std::string> clips = {
        sfx.correctSound,   sfx.incorrectSound, sfx.gameOverSound, sfx.modeSelectSound, sfx.snowSound,
        sfx.lightningSound, sfx.windSound,      sfx.btnClick,      sfx.multiplier2x,    sfx.multiplier3x};
    // Same order as the fields above. The factor is found by the exact name, so a changed name
    // would also change the loudness: the game-over sound would fall from 0.8 to the common 0.7.
    const std::vector<std::string> assets = {"Correct1",     "Incorrect",   "GameOver", "ModeSelect",
                                             "Snow",         "Electric",    "Wind",     "ButtonClick",
                                             "2xMultiplier", "3xMultiplier"};
    EXPECT_EQ(clips, assets);
}

TEST_F(SFXManagerTest, FreshInstallPlaysEffectsAtFullVolumeAndTheClickIsTheButtonSound) {
    OpenMenu();
    EXPECT_FLOAT_EQ(SFXManager::item->SFX->Volume(), 1.0f);
    SFXManager::PlayClick();
    auto click = OnlyEffect();
    EXPECT_EQ(click.clip, "ButtonClick");
    EXPECT_FLOAT_EQ(click.volume, 0.7f);
    SFXManager::PlaySound(SFXManager::item->modeSelectSound);
    EXPECT_FLOAT_EQ(OnlyEffect().volume, 0.6f);
}

// A store damaged outside the game must not make effects louder than the player can play.
TEST_F(SFXManagerTest, StoredEffectsVolumeIsTakenAsThePlayerHoldsIt) {
    // Written straight to the store, since the setter of PlayerPrefsManager would refuse 1.5.
    Prefs().SetFloat(PlayerPrefsManager::MASTER_SFX_KEY, 1.5f);
    OpenMenu();
    EXPECT_FLOAT_EQ(SFXManager::item->defaultVolume, 1.0f);
    SFXManager::PlaySound("Wind");
    // Taken as stored, the value would ask for 1.5 * 0.8 = 1.2.
    EXPECT_FLOAT_EQ(OnlyEffect().volume, 0.8f);
}

TEST_F(SFXManagerTest, ANewEffectCutsOffThePlayingOne) {
    Prefs().SetFloat(PlayerPrefsManager::MASTER_SFX_KEY, 0.5f);
    OpenMenu();
    SFXManager::PlaySound("Snow");
    SFXManager::PlaySound("Wind");
    const kf::HeadlessAudio::PlayerState* state = StateOf(*SFXManager::item->SFX);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->clip, "Wind");
    // The loudness changes along with the clip: 0.5 * 0.8 for "Wind", where "Snow" had 0.5 * 0.7 =
    // 0.35.
    EXPECT_FLOAT_EQ(state->volume, 0.4f);
    EXPECT_TRUE(state->playing);
    EXPECT_FALSE(state->loop);
}

TEST_F(SFXManagerTest, ChangeSFXVolumeSetsTheBaseAsThePlayerHoldsIt) {
    OpenMenu();
    SFXManager& sfx = *SFXManager::item;
    // A live change is pulled to the nearest end of the range, unlike the stored setting, which
    // refuses such values. At 0 the effect still starts, with volume 0.
    for (auto [given, held] : {std::pair{0.4f, 0.4f}, std::pair{1.5f, 1.0f}, std::pair{-0.2f, 0.0f}}) {
        SCOPED_TRACE(given);
        sfx.ChangeSFXVolume(given);
        EXPECT_FLOAT_EQ(sfx.defaultVolume, held);
        SFXManager::PlaySound("Incorrect");
        EXPECT_FLOAT_EQ(OnlyEffect().volume, held * 0.8f);
    }
}

TEST_F(SFXManagerTest, LaterCopyRemovesItselfAndEffectsKeepTheirPlayer) {
    Prefs().SetFloat(PlayerPrefsManager::MASTER_SFX_KEY, 0.5f);
    OpenMenu();
    kf::Ref<SFXManager> first = SFXManager::item;
    kf::AudioPlayer* player = first->SFX.Get();
    first->ChangeSFXVolume(0.3f);  // a live change the copy must not undo

    Load("4-Library");
    // Counted before a frame has run: the copy no longer shows up in the search, although its
    // object goes with the next frame.
    EXPECT_EQ(engine->FindComponents<SFXManager>(true).size(), 1u);
    Frames(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(SFXManager::item.Get(), first.Get());
    EXPECT_EQ(first->SFX.Get(), player);
    EXPECT_FLOAT_EQ(first->defaultVolume, 0.3f);
    SFXManager::PlaySound("Wind");
    auto effect = OnlyEffect();
    EXPECT_EQ(effect.player, "SFXManager");
    // 0.24 comes from the live 0.3; a base read again from the stored 0.5 would give 0.4.
    EXPECT_FLOAT_EQ(effect.volume, 0.3f * 0.8f);
}

TEST_F(SFXManagerTest, WithoutAManagerEffectsAreSilent) {
    screens.Write("Empty", ScreenWith(R"({"name": "Nothing"})"));
    Load("Empty");
    Frames(1);
    // The manager reference is static and was set by other tests too, so it must read false once
    // their engine is gone.
    EXPECT_FALSE(SFXManager::item);
    // The static calls have to cope with having no manager, as on a screen loaded without one.
    SFXManager::PlaySound("Correct1");
    SFXManager::PlayClick();
    EXPECT_TRUE(audio->TakePlayed().empty());
}

}  // namespace
}  // namespace state_audio_test
