/*
 * Plays sounds through C functions of the page while keeping the headless record in step. Each
 * override that changes something updates HeadlessAudio first, then passes the same request on
 * with the player's id cast to int, which is how the page tells players apart. Asking whether a
 * player still sounds combines the answers of both sides.
 */
#include "platform/web/WebAudio.h"

extern "C" {
void kf_web_audio_start();
void kf_web_audio_play(int player, const char* clip, float volume, int loop, double delaySeconds);
void kf_web_audio_one_shot(int player, const char* clip, float volume);
void kf_web_audio_stop(int player, int forget);
void kf_web_audio_pause(int player, int pause);
void kf_web_audio_volume(int player, float volume);
int kf_web_audio_ended(int player);
}

namespace kf {

WebAudio::WebAudio() {
    kf_web_audio_start();
}

void WebAudio::Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
                    double delaySeconds) {
    HeadlessAudio::Play(player, clip, volume, loop, delaySeconds);
    // The clip name is only lent: the pointer belongs to the caller's string, so the page has to
    // read it during the call.
    kf_web_audio_play(static_cast<int>(player.id), clip.c_str(), volume, loop ? 1 : 0, delaySeconds);
}

void WebAudio::PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) {
    HeadlessAudio::PlayOneShot(player, clip, volume);
    kf_web_audio_one_shot(static_cast<int>(player.id), clip.c_str(), volume);
}

void WebAudio::Stop(const AudioPlayerInfo& player) {
    HeadlessAudio::Stop(player);
    // The 0 stops the sound but does not ask the page to forget the player; ForgetPlayer sends 1
    // through the same function.
    kf_web_audio_stop(static_cast<int>(player.id), 0);
}

void WebAudio::Pause(const AudioPlayerInfo& player) {
    HeadlessAudio::Pause(player);
    kf_web_audio_pause(static_cast<int>(player.id), 1);
}

void WebAudio::Resume(const AudioPlayerInfo& player) {
    HeadlessAudio::Resume(player);
    kf_web_audio_pause(static_cast<int>(player.id), 0);
}

void WebAudio::SetVolume(const AudioPlayerInfo& player, float volume) {
    HeadlessAudio::SetVolume(player, volume);
    kf_web_audio_volume(static_cast<int>(player.id), volume);
}

bool WebAudio::IsPlaying(const AudioPlayerInfo& player) const {
    // Either side can end it. The record is asked first, so the page is not consulted about a
    // player the record already has as not playing.
    return HeadlessAudio::IsPlaying(player) && !kf_web_audio_ended(static_cast<int>(player.id));
}

void WebAudio::ForgetPlayer(const AudioPlayerInfo& player) {
    HeadlessAudio::ForgetPlayer(player);
    kf_web_audio_stop(static_cast<int>(player.id), 1);
}

}  // namespace kf
