#pragma once
// One engine per test over small screen files, with the recording audio backend.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "audio/MusicManager.h"
#include "audio/SFXManager.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/PrefsStore.h"
#include "platform/headless/HeadlessAudio.h"
#include "state/ManagerLoader.h"
#include "state/ResponseDetails.h"
#include "tests/platform/TestScreens.h"

namespace state_audio_test {

// The two managers as a screen carries them; every screen of a run may carry its own copies.
inline const std::string MANAGER_OBJECTS = R"(
  {"name": "MusicManager", "components": [
    {"type": "MusicManager"}, {"type": "AudioPlayer", "role": "music", "loop": true}]},
  {"name": "SFXManager", "components": [
    {"type": "SFXManager"}, {"type": "AudioPlayer", "role": "effects"}]})";

inline std::string ScreenWith(const std::string& objects) {
    return R"({"objects": [)" + objects + "]}";
}

class StateAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        kf::ComponentRegistry::Register<MusicManager>("MusicManager");
        kf::ComponentRegistry::Register<SFXManager>("SFXManager");
        kf::ComponentRegistry::Register<ResponseDetails>("ResponseDetails");
        kf::ComponentRegistry::Register<ManagerLoader>("ManagerLoader");
        kf::Log::SetEcho(false);
        engine = std::make_unique<kf::Engine>(kf::EngineOptions{screens.Dir(), prefsFile});
        auto backend = std::make_unique<kf::HeadlessAudio>();
        audio = backend.get();
        engine->SetAudioBackend(std::move(backend));
        kf::Log::TakeErrors();
    }
    void TearDown() override {
        engine.reset();
        kf::Log::SetEcho(true);
    }

    kf::PrefsStore& Prefs() { return engine->Prefs(); }
    void Load(const std::string& name) { ASSERT_TRUE(engine->LoadScreen(name)) << name; }
    void Frames(int n) { kf::test::StepFrames(*engine, n); }
    float MusicVolume() const { return MusicManager::item->music->Volume(); }
    // The recorded state of a player, found by its own id: another music player that came and
    // went may have been recorded since.
    const kf::HeadlessAudio::PlayerState* StateOf(const kf::AudioPlayer& player) const {
        return audio->Player(player.Info().id);
    }

    kf::test::TempScreens screens;
    std::filesystem::path prefsFile;  // empty: settings in memory
    std::unique_ptr<kf::Engine> engine;
    kf::HeadlessAudio* audio = nullptr;
};

}  // namespace state_audio_test
