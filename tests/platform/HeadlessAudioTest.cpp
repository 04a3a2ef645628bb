// The recorder of what played: a game nobody asks about keeps only the newest sounds.

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/HeadlessAudio.h"

namespace {

TEST(HeadlessAudioTest, KeepsOnlyTheNewestSoundsOldestFirst) {
    kf::HeadlessAudio audio;
    kf::AudioPlayerInfo effects{1, "Effects", "effects"};
    const std::size_t extra = 7;
    // Seven sounds more than are kept: clip0 to clip6 have to go, and clip7 is then the oldest one
    // left.
    for (std::size_t i = 0; i < kf::HeadlessAudio::PLAYED_KEPT + extra; ++i)
        audio.PlayOneShot(effects, "clip" + std::to_string(i), 1.0f);
    auto played = audio.TakePlayed();
    ASSERT_EQ(played.size(), kf::HeadlessAudio::PLAYED_KEPT);
    EXPECT_EQ(played.front().clip, "clip" + std::to_string(extra));
    EXPECT_EQ(played.back().clip, "clip" + std::to_string(kf::HeadlessAudio::PLAYED_KEPT + extra - 1));
    EXPECT_TRUE(audio.TakePlayed().empty()) << "taken once, gone";
    // Recording goes on after a take, and a sound started with Play is recorded just as one from
    // PlayOneShot is.
    audio.Play(effects, "again", 0.5f, false, 0.0);
    ASSERT_EQ(audio.TakePlayed().size(), 1u);
}

}  // namespace
