// The settings kept on the device: their keys, what a fresh install reads, and the volume bounds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "state/PlayerPrefsManager.h"

namespace {

// Checks the settings through static getters and setters, which reach the running engine's store
// without being handed it. The fixture's engine keeps that store in memory, and gtest builds a new
// fixture for each test, so no test reads what another wrote. Raw store reads pin the keys,
// collected log lines show the refusals, and two engines run in turn over one file show that
// values last.
class PlayerPrefsManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kf::Log::SetEcho(false);
        // TakeErrors empties the list as it reads it. Lines left over from earlier would otherwise
        // turn up in a test's own checks.
        kf::Log::TakeErrors();
    }
    // The echo setting is static and outlives the fixture, so it has to be put back for the tests
    // that follow.
    void TearDown() override { kf::Log::SetEcho(true); }
    kf::Engine engine;  // settings in memory
};

TEST_F(PlayerPrefsManagerTest, FreshInstallReadsTheDefaults) {
    EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "");
    EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSoundVolume(), 1.0f);
    EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSFXVolume(), 1.0f);
    EXPECT_EQ(PlayerPrefsManager::GetPlayerEmail(), "");
    EXPECT_EQ(PlayerPrefsManager::GetLibraryTip(), 0);
    EXPECT_EQ(PlayerPrefsManager::GetDeckTip(), 0);
    EXPECT_EQ(PlayerPrefsManager::GetSubdeckTip(), 0);
    EXPECT_EQ(PlayerPrefsManager::GetGroupTips(), 0);
    EXPECT_TRUE(engine.Prefs().Entries().empty());  // reading writes nothing
    EXPECT_TRUE(kf::Log::TakeErrors().empty());
}

// Other parts of the game and older installs read these exact keys.
TEST_F(PlayerPrefsManagerTest, EverySetterWritesItsWireKey) {
    PlayerPrefsManager::SetAuthToken("abc123");
    PlayerPrefsManager::SetMasterSoundVolume(0.25f);
    PlayerPrefsManager::SetMasterSFXVolume(0.75f);
    PlayerPrefsManager::SetPlayerEmail("kana@example.org");
    PlayerPrefsManager::SetLibraryTip(1);
    PlayerPrefsManager::SetDeckTip(1);
    PlayerPrefsManager::SetSubdeckTip(0);
    PlayerPrefsManager::SetGroupTips(1);

    // The keys are read from the store itself, because a misspelling shared by a setter and its
    // getter would pass a round trip.
    const kf::PrefsStore& store = engine.Prefs();
    EXPECT_EQ(store.GetString("auth_token"), "abc123");
    EXPECT_FLOAT_EQ(store.GetFloat("master_sound_volume"), 0.25f);
    EXPECT_FLOAT_EQ(store.GetFloat("master_sfx_volume"), 0.75f);
    EXPECT_EQ(store.GetString("player_email"), "kana@example.org");
    // The fallback of -1 tells a key that was never written from a stored 0, which matters for the
    // subdeck tip below.
    EXPECT_EQ(store.GetInt("library_tip", -1), 1);
    EXPECT_EQ(store.GetInt("deck_tip", -1), 1);
    EXPECT_EQ(store.GetInt("subdeck_tip", -1), 0);
    EXPECT_EQ(store.GetInt("group_tips", -1), 1);
    // Eight setters, eight entries: no setter leaves a second key behind.
    EXPECT_EQ(store.Entries().size(), 8u);

    EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "abc123");
    EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSFXVolume(), 0.75f);
    EXPECT_EQ(PlayerPrefsManager::GetDeckTip(), 1);
    EXPECT_EQ(PlayerPrefsManager::GetSubdeckTip(), 0);

    PlayerPrefsManager::SetAuthToken("");  // logout
    EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "");
    // Logging out stores an empty token and keeps the key, so the presence of the key does not
    // mean that somebody is logged in.
    EXPECT_TRUE(store.HasKey("auth_token"));
}

TEST_F(PlayerPrefsManagerTest, VolumesOutsideZeroToOneAreRefusedWithALogLine) {
    // Pairs a setter with its getter and its log line, so that both volumes go through the same
    // checks.
    struct Door {
        std::function<void(float)> set;
        std::function<float()> get;
        std::string line;
    };
    const std::vector<Door> doors = {
        {PlayerPrefsManager::SetMasterSoundVolume, PlayerPrefsManager::GetMasterSoundVolume,
         "Volume value out of bounds"},
        {PlayerPrefsManager::SetMasterSFXVolume, PlayerPrefsManager::GetMasterSFXVolume,
         "SFX volume value out of bounds"},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.line);
        // Both ends of the range are allowed. 0.5 has to come last, since the refused values below
        // must leave it in place.
        for (float edge : {0.0f, 1.0f, 0.5f}) {
            door.set(edge);
            EXPECT_FLOAT_EQ(door.get(), edge);
        }
        EXPECT_TRUE(kf::Log::TakeErrors().empty());

        // NaN is neither below 0 nor above 1, so a check for "outside" alone would store it.
        const float refused[] = {1.01f, -0.01f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity()};
        for (float value : refused) {
            door.set(value);
            EXPECT_FLOAT_EQ(door.get(), 0.5f) << value;
            // One refusal writes exactly one line, and taking it here leaves the list empty for
            // the next value.
            EXPECT_EQ(kf::Log::TakeErrors(), std::vector<std::string>{door.line}) << value;
        }
    }
}

TEST(PlayerPrefsManagerFileTest, ValuesSurviveARestart) {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/kanafall-prefs-XXXXXX";
    std::filesystem::path dir = mkdtemp(pattern);
    std::filesystem::path file = dir / "prefs.json";
    {
        // The inner scope ends this engine before the second one starts, so the values can reach
        // the second only through the file.
        kf::Engine first({{}, file});
        PlayerPrefsManager::SetAuthToken("token-1");
        PlayerPrefsManager::SetMasterSFXVolume(0.3f);
        PlayerPrefsManager::SetGroupTips(1);
    }
    {
        kf::Engine second({{}, file});
        EXPECT_EQ(PlayerPrefsManager::GetAuthToken(), "token-1");
        EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSFXVolume(), 0.3f);
        EXPECT_EQ(PlayerPrefsManager::GetGroupTips(), 1);
        EXPECT_FLOAT_EQ(PlayerPrefsManager::GetMasterSoundVolume(), 1.0f);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
