/*
 * Plays the game's sounds through SDL_mixer, passing each call on a player to a recorder first,
 * which also answers IsPlaying while no device is open. Music from a file normally goes to the
 * mixer's single music stream; other sounds, music made in memory included, take mixer channels.
 * Starts that are delayed, or asked for before the device is open, wait in the player's state
 * until Update finds them due, so Update has to be called regularly. Because channels are reused,
 * a player's stored channel counts only after an ownership check against channelOwner or
 * streamOwner.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace kf {
namespace {

constexpr int CHANNELS = 32;
// The mixer reserves channels from 0 up, so this must stay 0 while Open reserves one channel.
constexpr int MUSIC_CHANNEL = 0;
// A player's channel when its sound is the music stream.
constexpr int STREAM = -2;

// ALSA asked for a device on a machine with no sound card writes its complaints to stderr, and
// sndio on Linux plays through ALSA unless it is sent to a sound server (AUDIODEVICE).
bool NeedsSoundCard(const char* driver) {
    if (std::strcmp(driver, "alsa") == 0) return true;
    return std::strcmp(driver, "sndio") == 0 && !std::getenv("AUDIODEVICE");
}

bool HasSoundCard() {
    std::error_code ec;
    // A missing folder sets ec and gives an empty loop, so the answer is false. PCM devices have
    // names like pcmC0D0p.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
        if (entry.path().filename().string().rfind("pcmC", 0) == 0) return true;
    return false;
}

}  // namespace

SdlAudio::SdlAudio(std::vector<std::filesystem::path> dirs, bool openNow) : soundDirs(std::move(dirs)) {
    if (openNow) OpenDevice();
}

// Tries once; later calls return at once, whatever the result was. On failure the players are
// dropped, and with them the starts that were waiting for the device.
void SdlAudio::OpenDevice() {
    if (tried) return;
    tried = true;
    open = Open();
    if (!open) players.clear();
}

SdlAudio::~SdlAudio() {
    if (open) {
        // Channels and music stop before their sounds are freed. For clips made in memory
        // Mix_FreeChunk releases only the chunk, as allocated is 0; their bytes belong to
        // madeSound.
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        for (auto& [clip, track] : tracks)
            if (track) Mix_FreeMusic(track);
        for (auto& [clip, chunk] : chunks)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::Open() {
    auto tryOpen = [this] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    };
    bool ok = false;
    if (SDL_GetHint(SDL_HINT_AUDIODRIVER)) {
        ok = tryOpen();  // the player's own choice of driver
    } else {
        // Each real driver in SDL's order, those that need a sound card only where there is one.
        bool card = HasSoundCard();
        for (int i = 0; i < SDL_GetNumAudioDrivers() && !ok; ++i) {
            const char* name = SDL_GetAudioDriver(i);
            // These two reach no speaker but would open and end the search; dummy is the fallback
            // further down.
            if (!name || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0) continue;
            if (NeedsSoundCard(name) && !card) continue;
            SDL_SetHint(SDL_HINT_AUDIODRIVER, name);
            ok = tryOpen();
        }
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    }
    if (!ok) {
        // No sound device (a server, CI): the dummy driver keeps every sound call working.
        Log::Info("No sound device, using the dummy audio driver");
        // Override priority, since a driver set in the environment would win over a plain hint.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        ok = tryOpen();
    }
    if (!ok) {
        Log::Info(std::string("Sound is off: ") + SDL_GetError());
        return false;
    }
    if (const char* name = SDL_GetCurrentAudioDriver()) driver = name;
    Mix_AllocateChannels(CHANNELS);
    Mix_ReserveChannels(1);  // the music channel is never taken by an effect
    channelOwner.assign(CHANNELS, 0);
    return true;
}

int SdlAudio::ToMixerVolume(float volume) {
    // NaN and the infinities become silence; other values are clamped and scaled to 0..128, so 0.5
    // gives 64 and 1.7 gives 128.
    if (!std::isfinite(volume)) return 0;
    return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

void SdlAudio::DropClip(const std::string& name) {
    auto it = chunks.find(name);
    if (it == chunks.end()) return;
    // Nothing may still play the old clip when it goes.
    if (it->second) {
        for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
            if (Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
        Mix_FreeChunk(it->second);
    }
    // This also forgets a null entry left by a failed load, so the next use of the name searches
    // the folders again.
    chunks.erase(it);
    madeSound.erase(name);
}

std::vector<std::uint8_t> SdlAudio::ToDevice(const std::vector<std::int16_t>& samples, int sampleRate,
                                             const DeviceSound& as) {
    if (samples.empty() || sampleRate <= 0 || as.rate <= 0 || as.channels <= 0) return {};
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, sampleRate, as.sampleType, static_cast<Uint8>(as.channels),
                          as.rate) < 0)
        return {};
    cvt.len = static_cast<int>(samples.size() * sizeof(std::int16_t));
    // SDL converts in place, so the buffer needs room for the largest stage, len times len_mult;
    // len_cvt then gives the final size. 100 mono samples at 22050 Hz are 200 bytes and come to
    // about 800 as 16-bit stereo at 44100 Hz.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(cvt.len) *
                                    static_cast<std::size_t>(cvt.len_mult));
    std::memcpy(bytes.data(), samples.data(), static_cast<std::size_t>(cvt.len));
    if (!cvt.needed) {
        bytes.resize(static_cast<std::size_t>(cvt.len));
        return bytes;
    }
    cvt.buf = bytes.data();
    if (SDL_ConvertAudio(&cvt) < 0) return {};
    bytes.resize(static_cast<std::size_t>(cvt.len_cvt));
    return bytes;
}

std::optional<DeviceSound> SdlAudio::DeviceFormat() const {
    if (!open) return std::nullopt;
    int freq = 0;
    Uint16 format = 0;
    int channels = 0;
    if (!Mix_QuerySpec(&freq, &format, &channels)) return std::nullopt;
    return DeviceSound{freq, channels, format};
}

void SdlAudio::AddClip(const std::string& name, const std::vector<std::int16_t>& samples, int sampleRate) {
    if (!open) return;
    DropClip(name);
    std::optional<DeviceSound> as = DeviceFormat();
    if (!as) return;
    std::vector<std::uint8_t> bytes = ToDevice(samples, sampleRate, *as);
    if (!bytes.empty()) AddDeviceClip(name, {*as, std::move(bytes)});
}

bool SdlAudio::AddDeviceClip(const std::string& name, DeviceClip clip) {
    // A clip converted for another layout is refused, since the mixer plays raw bytes as if they
    // matched the device. An empty clip in the right layout is accepted and just removes the old
    // one of that name.
    if (!open || clip.as != DeviceFormat()) return false;
    DropClip(name);
    if (clip.bytes.empty()) return true;
    Mix_Chunk* chunk = Mix_QuickLoad_RAW(clip.bytes.data(), static_cast<Uint32>(clip.bytes.size()));
    if (!chunk) return true;
    // The chunk only points at the sound, which stays here until the clip goes.
    chunk->allocated = 0;
    // Moving the vector leaves its storage where it is, so the chunk's pointer stays valid.
    madeSound[name] = std::move(clip.bytes);
    chunks[name] = chunk;
    return true;
}

namespace {

// The first of `dirs` that holds "<clip>.wav", tried by `load` until one opens.
template <class Load>
auto FromFile(const std::vector<std::filesystem::path>& dirs, const std::string& clip, Load load)
    -> decltype(load(std::string())) {
    // Clip names come from screen files: keep them inside the sound folders.
    bool safe = !clip.empty() && clip.find('/') == std::string::npos && clip.find("..") == std::string::npos;
    for (const auto& dir : dirs) {
        if (!safe) break;
        std::error_code ec;
        auto path = dir / (clip + ".wav");
        if (!std::filesystem::is_regular_file(path, ec)) continue;
        if (auto loaded = load(path.string())) return loaded;
    }
    return nullptr;
}

}  // namespace

// Null results are kept too, so a missing clip is searched for and logged once, not at each play.
Mix_Chunk* SdlAudio::Chunk(const std::string& clip) {
    if (auto it = chunks.find(clip); it != chunks.end()) return it->second;
    Mix_Chunk* chunk =
        FromFile(soundDirs, clip, [](const std::string& path) { return Mix_LoadWAV(path.c_str()); });
    if (!chunk) Log::Error("Sound clip not found: " + clip);
    chunks[clip] = chunk;
    return chunk;
}

// Opens the same .wav that Chunk would, but as music. A failure is not logged here, because
// StartOn then falls back to Chunk, which logs if it finds nothing either.
Mix_Music* SdlAudio::Track(const std::string& clip) {
    if (auto it = tracks.find(clip); it != tracks.end()) return it->second;
    Mix_Music* track =
        FromFile(soundDirs, clip, [](const std::string& path) { return Mix_LoadMUS(path.c_str()); });
    tracks[clip] = track;
    return track;
}

// Id 0 means nobody, so a stream without an owner belongs to no player.
bool SdlAudio::Holds(AudioPlayerId id, int channel) const {
    return channel == STREAM ? streamOwner == id && id != 0 : Owns(id, channel);
}

void SdlAudio::Halt(int channel) {
    if (channel != STREAM) {
        Mix_HaltChannel(channel);
        return;
    }
    Mix_HaltMusic();
    streamOwner = 0;
}

// Ownership outlasts the sound: it stays until another start takes the channel or ForgetPlayer
// clears it, so IsPlaying also asks the mixer. The range check turns away -1 (no channel) and
// everything before the device opens, when channelOwner is empty.
bool SdlAudio::Owns(AudioPlayerId id, int channel) const {
    return channel >= 0 && static_cast<std::size_t>(channel) < channelOwner.size() &&
           channelOwner[channel] == id;
}

// Returns the channel to store: STREAM, a mixer channel, or -1 when nothing started. For `loops`,
// -1 is endless and 0 plays once; `wanted` is a fixed channel, or -1 for a free unreserved one. A
// new track takes over streamOwner, so the player that had the stream before no longer passes
// Holds and cannot stop it.
int SdlAudio::StartOn(AudioPlayerId id, PlayerState& state, const std::string& clip, int loops, int wanted) {
    // Music made in the game has no file: it plays from memory on the reserved channel.
    bool made = madeSound.count(clip) > 0;
    if (state.music && !made) {
        if (Mix_Music* track = Track(clip)) {
            if (Mix_PlayMusic(track, loops) != 0) return -1;
            streamOwner = id;
            Mix_VolumeMusic(ToMixerVolume(state.volume));
            return STREAM;
        }
    }
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return -1;
    int channel = Mix_PlayChannel(wanted, chunk, loops);
    if (channel < 0) return -1;
    channelOwner[channel] = id;
    Mix_Volume(channel, ToMixerVolume(state.volume));
    return channel;
}

void SdlAudio::Play(const AudioPlayerInfo& player, const std::string& clip, float volume, bool loop,
                    double delaySeconds) {
    recorder.Play(player, clip, volume, loop, delaySeconds);
    if (!Live()) return;
    PlayerState& state = players[player.id];
    state.music = player.role == "music";
    if (Holds(player.id, state.channel)) Halt(state.channel);
    state.channel = -1;
    state.volume = volume;
    state.loop = loop;
    state.paused = false;
    state.pendingClip.clear();
    // Until the device is open a start waits as a delayed one does, and begins when it opens.
    if (delaySeconds > 0.0 || !open) {
        // A delay of 0.5 s sets startAt 500 ms from now, and the clip begins on the first Update
        // at or after that time.
        state.pendingClip = clip;
        state.startAt = SDL_GetTicks64() + static_cast<std::uint64_t>(std::llround(delaySeconds * 1000.0));
        return;
    }
    state.channel = StartOn(player.id, state, clip, loop ? -1 : 0, state.music ? MUSIC_CHANNEL : -1);
}

void SdlAudio::PlayOneShot(const AudioPlayerInfo& player, const std::string& clip, float volume) {
    recorder.PlayOneShot(player, clip, volume);
    // Unlike in Play, a sound asked for before the device opens is not kept for later.
    if (!open) return;
    PlayerState& state = players[player.id];
    Mix_Chunk* chunk = Chunk(clip);
    if (!chunk) return;
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel < 0) return;  // every channel busy: this one is dropped
    channelOwner[channel] = player.id;
    Mix_Volume(channel, ToMixerVolume(volume));
    // Remembered so that Stop can silence it; Pause, Resume and SetVolume act on the player's main
    // channel alone.
    state.oneShots.insert(channel);
}

void SdlAudio::Stop(const AudioPlayerInfo& player) {
    recorder.Stop(player);
    auto it = players.find(player.id);
    if (!Live() || it == players.end()) return;
    PlayerState& state = it->second;
    if (Holds(player.id, state.channel)) Halt(state.channel);
    state.channel = -1;
    state.pendingClip.clear();
    for (int channel : state.oneShots)
        if (Owns(player.id, channel)) Mix_HaltChannel(channel);
    state.oneShots.clear();
}

void SdlAudio::Pause(const AudioPlayerInfo& player) {
    recorder.Pause(player);
    auto it = players.find(player.id);
    if (!Live() || it == players.end()) return;
    it->second.paused = true;
    if (!Holds(player.id, it->second.channel)) return;
    if (it->second.channel == STREAM)
        Mix_PauseMusic();
    else
        Mix_Pause(it->second.channel);
}

void SdlAudio::Resume(const AudioPlayerInfo& player) {
    recorder.Resume(player);
    auto it = players.find(player.id);
    if (!Live() || it == players.end()) return;
    it->second.paused = false;
    if (!Holds(player.id, it->second.channel)) return;
    if (it->second.channel == STREAM)
        Mix_ResumeMusic();
    else
        Mix_Resume(it->second.channel);
}

void SdlAudio::SetVolume(const AudioPlayerInfo& player, float volume) {
    recorder.SetVolume(player, volume);
    if (!Live()) return;
    PlayerState& state = players[player.id];
    state.volume = volume;
    if (!Holds(player.id, state.channel)) return;
    if (state.channel == STREAM)
        Mix_VolumeMusic(ToMixerVolume(volume));
    else
        Mix_Volume(state.channel, ToMixerVolume(volume));
}

bool SdlAudio::IsPlaying(const AudioPlayerInfo& player) const {
    if (!open) return recorder.IsPlaying(player);
    auto it = players.find(player.id);
    if (it == players.end()) return false;
    const PlayerState& state = it->second;
    // A waiting start counts as playing, even while paused.
    if (!state.pendingClip.empty()) return true;
    if (!Holds(player.id, state.channel) || state.paused) return false;
    return state.channel == STREAM ? Mix_PlayingMusic() != 0 : Mix_Playing(state.channel) != 0;
}

// The volume the mixer really uses, 0..128, or -1 when the player holds no channel. The -1 passed
// to the mixer reads the volume without changing it.
int SdlAudio::MixerVolume(const AudioPlayerInfo& player) const {
    auto it = players.find(player.id);
    if (!open || it == players.end() || !Holds(player.id, it->second.channel)) return -1;
    return it->second.channel == STREAM ? Mix_VolumeMusic(-1) : Mix_Volume(it->second.channel, -1);
}

void SdlAudio::Update() {
    if (!open) return;
    std::uint64_t now = SDL_GetTicks64();
    for (auto& [id, state] : players) {
        std::erase_if(state.oneShots,
                      [&](int channel) { return !Owns(id, channel) || !Mix_Playing(channel); });
        // A paused player's start waits past its time and begins on the first Update after Resume.
        if (state.pendingClip.empty() || state.paused || now < state.startAt) continue;
        std::string clip = std::move(state.pendingClip);
        // A moved-from string may still hold text; cleared, it cannot start the clip again on the
        // next Update.
        state.pendingClip.clear();
        state.channel = StartOn(id, state, clip, state.loop ? -1 : 0, state.music ? MUSIC_CHANNEL : -1);
    }
}

void SdlAudio::ForgetPlayer(const AudioPlayerInfo& player) {
    recorder.ForgetPlayer(player);
    auto it = players.find(player.id);
    if (it == players.end()) return;
    if (open && Holds(player.id, it->second.channel)) Halt(it->second.channel);
    // One-shots still sounding are not halted: they play to their end with no owner.
    for (auto& owner : channelOwner)
        if (owner == player.id) owner = 0;
    players.erase(it);
}

}  // namespace kf
