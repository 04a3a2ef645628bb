#pragma once
// The sound of the window: SDL_mixer behind the audio model. Music is streamed from its file by
// the mixer's music stream (a track is never decoded whole into memory); every other sound takes
// a free channel (a music clip made in the game, not read from a file, plays on a reserved one). Delayed
// starts wait in real time and begin in Update(). Everything played is also recorded, for the driver's
// `audio` answer. With no sound device it falls back to SDL's dummy driver, so the game runs (silently)
// anywhere. The device may be opened later than construction (the window opens it after its first frame, as
// finding a device can take a tenth of a second). Until then a player's start waits and begins when the
// device opens, with its volume and pause state as they are by then; an effect (PlayOneShot) asked for before
// is recorded but not heard.

#include <SDL_mixer.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/AudioBackend.h"
#include "platform/headless/HeadlessAudio.h"

namespace kf {

class SdlAudio : public AudioBackend {
  public:
    // `soundDirs` are searched in order for "<clip>.wav".
    explicit SdlAudio(std::vector<std::filesystem::path> soundDirs, bool openNow = true);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the sound device unless already tried; waiting starts begin in the next Update().
    void OpenDevice();
    bool DeviceOpen() const { return open; }
    const std::string& DriverName() const { return driver; }
    HeadlessAudio& Recorder() { return recorder; }
    // The mixer volume (0..128) of the player's own sound, or -1 when none is on a channel.
    int MixerVolume(const AudioPlayerInfo& player) const;

    void Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
              double delaySeconds) override;
    void PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) override;
    void Stop(const AudioPlayerInfo& player) override;
    void Pause(const AudioPlayerInfo& player) override;
    void Resume(const AudioPlayerInfo& player) override;
    void SetVolume(const AudioPlayerInfo& player, float volume) override;
    bool IsPlaying(const AudioPlayerInfo& player) const override;
    void AddClip(const std::string& name, const std::vector<std::int16_t>& samples, int sampleRate) override;
    std::optional<DeviceSound> DeviceFormat() const override;
    bool AddDeviceClip(const std::string& name, DeviceClip clip) override;
    void Update() override;
    void ForgetPlayer(const AudioPlayerInfo& player) override;

    static int ToMixerVolume(float volume);
    // 16-bit mono samples converted to the device's layout; empty when there is nothing to play
    // or SDL cannot convert. Touches no device, so any thread may call it.
    static std::vector<std::uint8_t> ToDevice(const std::vector<std::int16_t>& samples, int sampleRate,
                                              const DeviceSound& as);

  private:
    struct PlayerState {
        bool music = false;
        int channel = -1;
        float volume = 1.0f;
        bool loop = false;
        bool paused = false;
        std::string pendingClip;  // waits for `startAt`
        std::uint64_t startAt = 0;
        std::set<int> oneShots;
    };
    bool Open();
    // Whether sound calls still matter: the device is open or not yet tried.
    bool Live() const { return open || !tried; }
    Mix_Chunk* Chunk(const std::string& clip);
    // The clip's file opened for streaming; null when there is no file of that name.
    Mix_Music* Track(const std::string& clip);
    // Per-channel calls, where STREAM stands for the music stream.
    bool Holds(AudioPlayerId id, int channel) const;
    void Halt(int channel);
    void DropClip(const std::string& name);
    int StartOn(AudioPlayerId id, PlayerState& state, const std::string& clip, int loops, int wanted);
    bool Owns(AudioPlayerId id, int channel) const;

    HeadlessAudio recorder;
    std::vector<std::filesystem::path> soundDirs;
    bool tried = false;
    bool open = false;
    std::string driver;
    std::map<std::string, Mix_Chunk*> chunks;
    std::map<std::string, Mix_Music*> tracks;
    AudioPlayerId streamOwner = 0;  // the player whose music the stream plays
    // The sound of the clips made in the game (not read from files); their chunks point into it.
    std::map<std::string, std::vector<std::uint8_t>> madeSound;
    std::map<AudioPlayerId, PlayerState> players;
    std::vector<AudioPlayerId> channelOwner;
};

}  // namespace kf
