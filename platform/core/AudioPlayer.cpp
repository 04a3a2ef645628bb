/*
 * Turns an object's sound settings and calls into requests to the engine's audio backend, which
 * does the playing. The engine may have no backend, so each request checks for one; the volume and
 * the pause flag kept here change all the same. Created gives the player its id, which goes with
 * the requests in info.
 */
#include "platform/core/AudioPlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Engine.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/ScreenData.h"

namespace kf {
namespace {
float Clamp01(float v) {
    // std::clamp would hand NaN back unchanged, so anything not finite becomes silence; infinity
    // gives 0 too, not 1.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
}  // namespace

void AudioPlayer::Created() {
    info.id = Obj().GetEngine().NextAudioPlayerId();
    info.name = Obj().Name();
    if (info.role.empty()) info.role = "oneshot";
}

void AudioPlayer::Start() {
    if (playOnStart) Play();
}

void AudioPlayer::Removed() {
    if (auto* backend = Obj().GetEngine().Audio()) {
        backend->Stop(info);
        backend->ForgetPlayer(info);
    }
}

void AudioPlayer::Configure(const ComponentSettings& settings) {
    clip = settings.String("clip", clip);
    loop = settings.Bool("loop", loop);
    playOnStart = settings.Bool("playOnStart", playOnStart);
    volume = Clamp01(settings.Float("volume", volume));
    // Unlike the settings above, a missing role falls back to "oneshot" and not to the current
    // value.
    info.role = settings.String("role", "oneshot");
    if (info.role != "music" && info.role != "effects" && info.role != "oneshot")
        settings.Fail("role must be music, effects or oneshot");
}

void AudioPlayer::Describe(JsonWriter& out) const {
    out.Set("clip", clip);
    out.Set("volume", volume);
    out.Set("loop", loop);
    out.Set("playing", IsPlaying());
    out.Set("role", info.role);
}

void AudioPlayer::Play() {
    PlayDelayed(0.0);
}

void AudioPlayer::PlayDelayed(double seconds) {
    paused = false;
    if (clip.empty()) return;
    if (auto* backend = Obj().GetEngine().Audio()) backend->Play(info, clip, volume, loop, seconds);
}

void AudioPlayer::PlayOneShot(const std::string& oneShotClip, float volumeScale) {
    if (oneShotClip.empty()) return;
    // The scale can only lower the volume: 0.5 with a scale of 0.5 plays at 0.25, and a scale of 3
    // counts as 1.
    if (auto* backend = Obj().GetEngine().Audio())
        backend->PlayOneShot(info, oneShotClip, Clamp01(volume * Clamp01(volumeScale)));
}

void AudioPlayer::Stop() {
    paused = false;
    if (auto* backend = Obj().GetEngine().Audio()) backend->Stop(info);
}

void AudioPlayer::Pause() {
    paused = true;
    if (auto* backend = Obj().GetEngine().Audio()) backend->Pause(info);
}

void AudioPlayer::UnPause() {
    // Play and Stop clear the flag, so an UnPause after either of them does nothing.
    if (!paused) return;
    paused = false;
    if (auto* backend = Obj().GetEngine().Audio()) backend->Resume(info);
}

bool AudioPlayer::IsPlaying() const {
    auto* backend = Obj().GetEngine().Audio();
    return backend && !paused && backend->IsPlaying(info);
}

void AudioPlayer::SetVolume(float value) {
    volume = Clamp01(value);
    if (auto* backend = Obj().GetEngine().Audio()) backend->SetVolume(info, volume);
}

}  // namespace kf
