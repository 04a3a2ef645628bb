#pragma once
// Where sound goes: SDL_mixer in the window, a recorder headless. Players are numbered by the
// engine; clips are names ("Correct1") that the backend resolves to its sound files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kf {

using AudioPlayerId = std::uint32_t;

// How the open sound device wants its samples: rate, channels and the backend's own code for the
// sample type. Sound already in this layout needs no converting when it becomes a clip.
struct DeviceSound {
    int rate = 0;
    int channels = 0;
    std::uint16_t sampleType = 0;
    bool operator==(const DeviceSound&) const = default;
};

// Samples made ready for the device elsewhere than on the frame thread (see AddDeviceClip).
struct DeviceClip {
    DeviceSound as;
    std::vector<std::uint8_t> bytes;
};

struct AudioPlayerInfo {
    AudioPlayerId id = 0;
    std::string name;  // the object's name, for logs and the driver
    std::string role;  // "music", "effects" or "oneshot"
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // Starts `clip` on the player after `delaySeconds` of real time, replacing what it played.
    virtual void Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
                      double delaySeconds) = 0;
    // Plays `clip` once over whatever the player is playing.
    virtual void PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) = 0;
    virtual void Stop(const AudioPlayerInfo& player) = 0;
    virtual void Pause(const AudioPlayerInfo& player) = 0;
    virtual void Resume(const AudioPlayerInfo& player) = 0;
    virtual void SetVolume(const AudioPlayerInfo& player, float volume) = 0;
    virtual bool IsPlaying(const AudioPlayerInfo& player) const = 0;
    // Makes a clip from 16-bit mono samples, playable by `name` like a clip from a file (a
    // spoken word); a name given again replaces the old clip.
    virtual void AddClip(const std::string& name, const std::vector<std::int16_t>& samples, int sampleRate) {
        (void)name;
        (void)samples;
        (void)sampleRate;
    }
    // The device's layout once it is open; none while it is not (yet), or for a backend that
    // keeps no device of its own.
    virtual std::optional<DeviceSound> DeviceFormat() const { return std::nullopt; }
    // Makes a clip from sound already in the device's layout, without converting it; false when
    // the clip's layout is not the device's (nothing is added then: the caller uses AddClip).
    virtual bool AddDeviceClip(const std::string& name, DeviceClip clip) {
        (void)name;
        (void)clip;
        return false;
    }
    // Called once a frame, for backends that need to tidy up.
    virtual void Update() {}
    virtual void ForgetPlayer(const AudioPlayerInfo& player) { (void)player; }
};

}  // namespace kf
