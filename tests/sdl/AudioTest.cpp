// Sound through SDL_mixer (the dummy device in CI): clips play on their players at the mapped
// volume, music streams, delayed starts wait, and everything is recorded for the driver.

#include "platform/core/AudioPlayer.h"
#include "platform/sdl/SdlAudio.h"
#include "tests/sdl/WindowFixture.h"

namespace kf::test {
namespace {

// Two of the three tests open this screen and drive its two players, then check the effect from
// outside: the volume on the mixer, the clips the recorder lists, and the error log. Open has to
// come first, because the audio device and the players are fetched from the running window. The
// last test needs no window and checks the volume mapping alone.
constexpr const char* PLAYERS = R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioPlayer", "role": "music", "clip": "MenuMusic", "loop": true}]},
  {"name": "Effects", "components": [{"type": "AudioPlayer", "role": "effects", "clip": "Correct1"}]}
]})";

TEST_F(WindowTest, PlayersPlayTheirClipsAtTheirVolumeAndAreRecorded) {
    Open(PLAYERS);
    SdlAudio* audio = front->Audio();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->DeviceOpen()) << "even with no sound card the dummy driver opens";
    auto* music = engine->Find("Music")->GetComponent<AudioPlayer>();
    auto* effects = engine->Find("Effects")->GetComponent<AudioPlayer>();

    music->SetVolume(0.5f);
    music->Play();
    EXPECT_TRUE(music->IsPlaying());
    // Mixer volumes run from 0 to 128, so 0.5 gives 64; the change to 0.25 below must reach music
    // already playing and give 32.
    EXPECT_EQ(audio->MixerVolume(music->Info()), 64);
    music->SetVolume(0.25f);
    EXPECT_EQ(audio->MixerVolume(music->Info()), 32);
    // Music streams from its file through the mixer's music stream, never decoded whole.
    EXPECT_TRUE(Mix_PlayingMusic());
    // Passing -1 asks SDL_mixer for its music volume without setting it.
    EXPECT_EQ(Mix_VolumeMusic(-1), 32);
    music->Pause();
    EXPECT_TRUE(Mix_PausedMusic());
    EXPECT_FALSE(music->IsPlaying());
    music->UnPause();
    EXPECT_TRUE(music->IsPlaying());

    // The delay must outlast the single step below, so the start is still pending when checked.
    effects->PlayDelayed(30.0);
    engine->Step(FRAME);
    EXPECT_EQ(audio->MixerVolume(effects->Info()), -1) << "a delayed start has not begun yet";
    EXPECT_TRUE(effects->IsPlaying()) << "but it counts as playing";
    effects->Stop();
    EXPECT_FALSE(effects->IsPlaying());
    effects->PlayOneShot("ButtonClick", 1.0f);

    // Correct1 is listed although it was stopped while still waiting, and resuming the music adds
    // no second MenuMusic.
    auto played = front->Recorder()->TakePlayed();
    std::vector<std::string> clips;
    for (const auto& p : played)
        clips.push_back(p.clip);
    EXPECT_EQ(clips, (std::vector<std::string>{"MenuMusic", "Correct1", "ButtonClick"}));
    ASSERT_NE(front->Recorder()->Music(), nullptr);
    EXPECT_TRUE(front->Recorder()->Music()->loop);
    EXPECT_TRUE(Log::TakeErrors().empty());

    Log::SetEcho(false);
    effects->PlayOneShot("NoSuchClip", 1.0f);
    EXPECT_EQ(Log::TakeErrors(), std::vector<std::string>{"Sound clip not found: NoSuchClip"});
    Log::SetEcho(true);
}

TEST_F(WindowTest, MadeClipsPlayByNameWhetherConvertedHereOrBefore) {
    Open(PLAYERS);
    SdlAudio* audio = front->Audio();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->DeviceOpen());
    auto as = audio->DeviceFormat();
    ASSERT_TRUE(as.has_value());
    auto* effects = engine->Find("Effects")->GetComponent<AudioPlayer>();
    // A square wave: the sign flips every 20 samples, so samples 0 to 19 are -8000 and 20 to 39
    // are 8000.
    std::vector<std::int16_t> tone(4410);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>((i / 20) % 2 ? 8000 : -8000);

    audio->AddClip("Made/here", tone, 22050);
    EXPECT_TRUE(audio->AddDeviceClip("Made/before", {*as, SdlAudio::ToDevice(tone, 22050, *as)}));
    DeviceSound other = *as;
    // Only the rate changes, and the choice guarantees a mismatch: 11025, or 8000 when the device
    // itself runs at 11025.
    other.rate = as->rate == 11025 ? 8000 : 11025;
    EXPECT_FALSE(audio->AddDeviceClip("Made/elsewhere", {other, SdlAudio::ToDevice(tone, 22050, other)}))
        << "sound in another layout would play at the wrong speed";

    Log::SetEcho(false);
    for (const char* clip : {"Made/here", "Made/before"}) {
        effects->clip = clip;
        effects->Play();
        EXPECT_GE(audio->MixerVolume(effects->Info()), 0) << clip << " is on a channel";
    }
    // This covers the refused clip too: AddDeviceClip reports it through its return value and logs
    // nothing.
    EXPECT_TRUE(Log::TakeErrors().empty());
    // The one refused was not added; an empty clip takes one out, even while it plays.
    effects->PlayOneShot("Made/elsewhere", 1.0f);
    audio->AddClip("Made/before", {}, 22050);
    effects->clip = "Made/before";
    effects->Play();
    EXPECT_EQ(Log::TakeErrors(), (std::vector<std::string>{"Sound clip not found: Made/elsewhere",
                                                           "Sound clip not found: Made/before"}));
    Log::SetEcho(true);
}

TEST(SdlAudioVolume, MapsZeroToOneOntoTheMixerRange) {
    struct Case {
        float volume;
        int mixer;
    };
    // Out-of-range volumes clamp to the ends, and NaN must give silence: it compares false with
    // every bound, and converting it to an integer is undefined.
    for (Case c : {Case{0.0f, 0}, Case{1.0f, 128}, Case{0.5f, 64}, Case{-1.0f, 0}, Case{2.0f, 128},
                   Case{std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(SdlAudio::ToMixerVolume(c.volume), c.mixer) << c.volume;
}

}  // namespace
}  // namespace kf::test
