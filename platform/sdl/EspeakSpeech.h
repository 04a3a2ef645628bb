#pragma once
// The desktop voice: espeak-ng's Japanese voice ("ja"), synthesised on a thread of its own into
// a buffer that becomes a clip of the engine's audio. The frame thread only queues text and
// picks up finished buffers. The last words spoken are kept, so a word spoken again plays at
// once. Without espeak-ng's data the voice is silent and says why once in the log.
//
// espeak-ng keeps global state and cannot be started again after it is shut down in the same
// process, so one synthesis thread serves every voice of the process and lives until it exits.

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/AudioBackend.h"
#include "platform/core/Speech.h"

namespace kf {

class EspeakSpeech : public Speech {
  public:
    static constexpr std::size_t CACHED_WORDS = 32;
    // Words asked for faster than they can be spoken: the oldest are dropped, not spoken late.
    static constexpr std::size_t MAX_WAITING = 4;

    // What the synthesis thread hands back to one voice. Once the audio's device is open the
    // thread also converts each clip to the device's layout, so the frame only wraps it up.
    struct Inbox {
        struct Result {
            std::string text;
            std::vector<std::int16_t> samples;
            DeviceClip converted;  // no bytes when the device was not open yet
        };
        std::mutex lock;
        std::vector<Result> done;
        int sampleRate = 0;
        bool unavailable = false;
        std::optional<DeviceSound> device;  // told by the frame thread
    };

    EspeakSpeech();
    ~EspeakSpeech() override = default;
    EspeakSpeech(const EspeakSpeech&) = delete;
    EspeakSpeech& operator=(const EspeakSpeech&) = delete;

    void Request(const std::string& text) override;
    std::vector<Clip> TakeReady(AudioBackend& audio) override;

  private:
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();
    // Frame thread only.
    std::list<std::string> cached;  // most recent first; each is a clip the audio knows
    std::vector<std::string> readyFromCache;
    bool told = false;
};

}  // namespace kf
