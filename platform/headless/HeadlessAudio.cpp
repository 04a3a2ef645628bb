/*
 * Keeps one state per player id and a bounded log of started clips, with no sound output. Calls
 * that change a player go through StateOf, which creates the entry on first use and refreshes its
 * info; Play and PlayOneShot also append to the log. TakePlayed empties that log, while IsPlaying,
 * Music and Player only look states up and create none.
 */
#include "platform/headless/HeadlessAudio.h"

#include <iterator>
#include <utility>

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
    Record({clip, volume, player.name, player.role});
}

// Only the log shows a one-shot: the player's clip, volume and playing flag stay as they were, so
// IsPlaying does not report it.
void HeadlessAudio::PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) {
    StateOf(player);
    Record({clip, volume, player.name, player.role});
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
    // No clip ends by itself here: a started one counts as playing until it is paused, stopped or
    // its entry is erased.
    return it != players.end() && it->second.playing && !it->second.paused;
}

void HeadlessAudio::ForgetPlayer(const AudioPlayerInfo& player) {
    // Keep the music player's last state readable after its screen is gone.
    if (player.id != lastMusic) players.erase(player.id);
}

void HeadlessAudio::Record(Played p) {
    // The 513th untaken start pushes out the oldest.
    if (played.size() == PLAYED_KEPT) played.pop_front();
    played.push_back(std::move(p));
}

std::vector<HeadlessAudio::Played> HeadlessAudio::TakePlayed() {
    std::vector<Played> out(std::make_move_iterator(played.begin()), std::make_move_iterator(played.end()));
    played.clear();
    return out;
}

const HeadlessAudio::PlayerState* HeadlessAudio::Music() const {
    return Player(lastMusic);
}

const HeadlessAudio::PlayerState* HeadlessAudio::Player(AudioPlayerId id) const {
    auto it = players.find(id);
    // The pointer leads into the map and stays valid until this player's entry is erased.
    return it == players.end() ? nullptr : &it->second;
}

}  // namespace kf
