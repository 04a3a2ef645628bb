#pragma once
// The audio backend with no sound device: it remembers what played, on which player, how loud,
// so tests and the driver can check the game's sound.

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/core/AudioBackend.h"

namespace kf {

class HeadlessAudio : public AudioBackend {
  public:
    struct Played {
        std::string clip;
        float volume;
        std::string player;
        std::string role;
    };
    struct PlayerState {
        AudioPlayerInfo info;
        std::string clip;
        float volume = 1.0f;
        bool playing = false;
        bool paused = false;
        bool loop = false;
    };

    void Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
              double delaySeconds) override;
    void PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) override;
    void Stop(const AudioPlayerInfo& player) override;
    void Pause(const AudioPlayerInfo& player) override;
    void Resume(const AudioPlayerInfo& player) override;
    void SetVolume(const AudioPlayerInfo& player, float volume) override;
    bool IsPlaying(const AudioPlayerInfo& player) const override;
    void ForgetPlayer(const AudioPlayerInfo& player) override;

    // Everything started since the last call, oldest first (music starts included); only the
    // last PLAYED_KEPT are kept, so a long game nobody asks about does not grow the list for ever.
    std::vector<Played> TakePlayed();
    static constexpr std::size_t PLAYED_KEPT = 512;
    // The state of the player with the music role, if one exists.
    const PlayerState* Music() const;
    const PlayerState* Player(AudioPlayerId id) const;

  private:
    PlayerState& StateOf(const AudioPlayerInfo& player);
    void Record(Played p);
    std::deque<Played> played;
    std::map<AudioPlayerId, PlayerState> players;
    AudioPlayerId lastMusic = 0;
};

}  // namespace kf
