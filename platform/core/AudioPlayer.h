#pragma once
// A sound player on an object: the looping music player, the shared effects player or a block's
// one-shot player (the "role" setting says which). Volume is held within 0..1.

#include <string>

#include "platform/core/AudioBackend.h"
#include "platform/core/Component.h"

namespace kf {

class AudioPlayer : public Component {
  public:
    std::string clip;  // what Play() starts
    bool loop = false;
    bool playOnStart = false;

    void Created() override;
    void Start() override;
    void Removed() override;
    void Configure(const ComponentSettings& settings) override;
    void Describe(JsonWriter& out) const override;

    void Play();
    void PlayDelayed(double seconds);
    void PlayOneShot(const std::string& oneShotClip, float volumeScale = 1.0f);
    void Stop();
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    bool Paused() const { return paused; }

    float Volume() const { return volume; }
    void SetVolume(float value);
    const AudioPlayerInfo& Info() const { return info; }
    const std::string& Role() const { return info.role; }

  private:
    AudioPlayerInfo info;
    float volume = 1.0f;
    bool paused = false;
};

}  // namespace kf
