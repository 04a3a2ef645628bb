// The desktop voice: espeak-ng's Japanese voice makes a clip of a word on its own thread; the
// frame thread only asks and later picks the clip up; a word asked for again comes from the
// cache at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/EspeakSpeech.h"
#include "platform/sdl/SdlAudio.h"

namespace kf {
namespace {

// Keeps the clips the voice hands to the audio.
class ClipRecorder : public HeadlessAudio {
  public:
    void AddClip(const std::string& name, const std::vector<std::int16_t>& samples, int sampleRate) override {
        clips[name] = samples;
        rates[name] = sampleRate;
    }
    std::map<std::string, std::vector<std::int16_t>> clips;
    std::map<std::string, int> rates;
};

// An audio whose device is open (or opens later) in a layout of its own: keeps what it is
// handed, converted or not.
class DeviceRecorder : public ClipRecorder {
  public:
    std::optional<DeviceSound> DeviceFormat() const override { return device; }
    bool AddDeviceClip(const std::string& name, DeviceClip clip) override {
        if (!device || clip.as != *device) return false;
        converted[name] = std::move(clip.bytes);
        return true;
    }
    std::optional<DeviceSound> device;
    std::map<std::string, std::vector<std::uint8_t>> converted;
};

// Polls as the frame loop would, up to a generous limit (the synthesis runs elsewhere).
std::vector<Speech::Clip> WaitForClips(EspeakSpeech& voice, AudioBackend& audio) {
    for (int i = 0; i < 1000; ++i) {
        auto ready = voice.TakeReady(audio);
        if (!ready.empty()) return ready;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {};
}

TEST(EspeakSpeech, AWordBecomesAClipAndASecondRequestComesFromTheCache) {
    EspeakSpeech voice;
    ClipRecorder audio;
    voice.Request("ねこ");
    auto ready = WaitForClips(voice, audio);
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].text, "ねこ");
    EXPECT_EQ(ready[0].clip, "Speech/ねこ");
    ASSERT_TRUE(audio.clips.count("Speech/ねこ"));
    const auto& samples = audio.clips["Speech/ねこ"];
    int rate = audio.rates["Speech/ねこ"];
    ASSERT_GT(rate, 0);
    // Two kana spoken: a fraction of a second of sound, not silence.
    EXPECT_GT(samples.size(), static_cast<std::size_t>(rate / 10));
    EXPECT_LT(samples.size(), static_cast<std::size_t>(rate * 5));
    int loudest = 0;
    for (std::int16_t s : samples)
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    EXPECT_GT(loudest, 1000);

    audio.clips.clear();
    voice.Request("ねこ");
    auto again = voice.TakeReady(audio);
    ASSERT_EQ(again.size(), 1u) << "cached: ready on the next frame, not synthesised again";
    EXPECT_TRUE(audio.clips.empty());
}

TEST(EspeakSpeech, OnceTheDeviceIsOpenClipsArriveInItsLayoutAndAreNotConvertedAgain) {
    EspeakSpeech voice;
    DeviceRecorder audio;
    // Not open yet: the samples are handed over as they were made.
    voice.Request("いぬ");
    ASSERT_EQ(WaitForClips(voice, audio).size(), 1u);
    ASSERT_TRUE(audio.clips.count("Speech/いぬ"));
    EXPECT_TRUE(audio.converted.empty());

    // Open: the next frame tells the voice the layout, and what is made after that comes ready.
    audio.device = DeviceSound{44100, 2, AUDIO_S16SYS};
    audio.clips.clear();
    voice.TakeReady(audio);
    voice.Request("さる");
    voice.Request("いぬ");  // from the cache: nothing handed over again
    auto ready = WaitForClips(voice, audio);
    for (int i = 0; i < 1000 && ready.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        auto more = voice.TakeReady(audio);
        ready.insert(ready.end(), more.begin(), more.end());
    }
    ASSERT_EQ(ready.size(), 2u);
    EXPECT_TRUE(audio.clips.empty()) << "nothing converted on the frame thread";
    ASSERT_TRUE(audio.converted.count("Speech/さる"));
    EXPECT_EQ(audio.converted.size(), 1u);
    std::size_t bytes = audio.converted["Speech/さる"].size();
    EXPECT_EQ(bytes % 4, 0u) << "whole 16-bit stereo frames";
    EXPECT_GT(bytes, static_cast<std::size_t>(44100 / 10 * 4)) << "a fraction of a second at 44.1 kHz";
}

TEST(SdlAudioConvert, MonoSamplesBecomeTheDeviceLayoutAtItsRate) {
    std::vector<std::int16_t> ramp(2205);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(static_cast<int>(i % 200) * 100 - 10000);
    struct Case {
        DeviceSound as;
        std::size_t bytesPerFrame;
    };
    for (Case c : {Case{{44100, 2, AUDIO_S16SYS}, 4}, Case{{48000, 2, AUDIO_F32SYS}, 8},
                   Case{{22050, 1, AUDIO_S16SYS}, 2}, Case{{22050, 2, AUDIO_S16SYS}, 4}}) {
        auto bytes = SdlAudio::ToDevice(ramp, 22050, c.as);
        ASSERT_EQ(bytes.size() % c.bytesPerFrame, 0u) << c.as.rate;
        // A tenth of a second of sound stays a tenth of a second (resampling may trim a few frames).
        double frames = static_cast<double>(bytes.size() / c.bytesPerFrame);
        EXPECT_NEAR(frames, c.as.rate / 10.0, c.as.rate / 100.0) << c.as.rate << " " << c.as.channels;
    }
    // Same layout: the samples unchanged.
    auto same = SdlAudio::ToDevice(ramp, 22050, {22050, 1, AUDIO_S16SYS});
    ASSERT_EQ(same.size(), ramp.size() * 2);
    EXPECT_EQ(std::memcmp(same.data(), ramp.data(), same.size()), 0);
    EXPECT_TRUE(SdlAudio::ToDevice({}, 22050, {44100, 2, AUDIO_S16SYS}).empty());
    EXPECT_TRUE(SdlAudio::ToDevice(ramp, 22050, {0, 2, AUDIO_S16SYS}).empty());
}

}  // namespace
}  // namespace kf
