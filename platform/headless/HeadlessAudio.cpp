#include "platform/headless/HeadlessAudio.h"

namespace kf {

HeadlessAudio::PlayerState& HeadlessAudio::StateOf(const AudioPlayerInfo& player) {
    auto& state = players[player.id];
    state.info = player;
    return state;
}

void HeadlessAudio::Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
                         double /*delaySeconds*/) {
    auto& s = StateOf(player);
    // The music player is the one that last started music, not one that merely stopped.
    if (player.role == "music") lastMusic = player.id;
    s.clip = clip;
    s.volume = volume;
    s.loop = loop;
    s.playing = true;
    s.paused = false;
    played.push_back({clip, volume, player.name, player.role});
}

void HeadlessAudio::PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) {
    StateOf(player);
    played.push_back({clip, volume, player.name, player.role});
}

void HeadlessAudio::Stop(const AudioPlayerInfo& player) {
    auto& s = StateOf(player);
    s.playing = false;
    s.paused = false;
}

void HeadlessAudio::Pause(const AudioPlayerInfo& player) {
    StateOf(player).paused = true;
}
void HeadlessAudio::Resume(const AudioPlayerInfo& player) {
    StateOf(player).paused = false;
}
void HeadlessAudio::SetVolume(const AudioPlayerInfo& player, float volume) {
    StateOf(player).volume = volume;
}

bool HeadlessAudio::IsPlaying(const AudioPlayerInfo& player) const {
    auto it = players.find(player.id);
    return it != players.end() && it->second.playing && !it->second.paused;
}

void HeadlessAudio::ForgetPlayer(const AudioPlayerInfo& player) {
    // Keep the music player's last state readable after its screen is gone.
    if (player.id != lastMusic) players.erase(player.id);
}

std::vector<HeadlessAudio::Played> HeadlessAudio::TakePlayed() {
    std::vector<Played> out;
    out.swap(played);
    return out;
}

const HeadlessAudio::PlayerState* HeadlessAudio::Music() const {
    return Player(lastMusic);
}

const HeadlessAudio::PlayerState* HeadlessAudio::Player(AudioPlayerId id) const {
    auto it = players.find(id);
    return it == players.end() ? nullptr : &it->second;
}

}  // namespace kf
