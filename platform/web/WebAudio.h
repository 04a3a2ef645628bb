#pragma once
// Sound through the browser's Web Audio: each clip is the page's Sounds/<clip>.wav, fetched and
// decoded the first time it is played; each engine player is a gain node with at most one
// source. The page's audio starts with the first touch or key, as browsers require. What plays is
// also recorded (HeadlessAudio), for the driver.

#include "platform/headless/HeadlessAudio.h"

namespace kf {

class WebAudio final : public HeadlessAudio {
  public:
    WebAudio();
    void Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
              double delaySeconds) override;
    void PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) override;
    void Stop(const AudioPlayerInfo& player) override;
    void Pause(const AudioPlayerInfo& player) override;
    void Resume(const AudioPlayerInfo& player) override;
    void SetVolume(const AudioPlayerInfo& player, float volume) override;
    // A clip that is not looped stops playing at its end.
    bool IsPlaying(const AudioPlayerInfo& player) const override;
    void ForgetPlayer(const AudioPlayerInfo& player) override;
};

}  // namespace kf
