// The desktop voice: espeak-ng's Japanese voice makes a clip of a word on its own thread; the
// frame thread only asks and later picks the clip up; a word asked for again comes from the
// cache at once.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless/HeadlessAudio.h"
#include "platform/sdl/EspeakSpeech.h"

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

// Polls as the frame loop would, up to a generous limit (the synthesis runs elsewhere).
std::vector<Speech::Clip> WaitForClips(EspeakSpeech& voice, ClipRecorder& audio) {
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

}  // namespace
}  // namespace kf
