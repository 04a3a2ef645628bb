#pragma once
// The platform's voice: turns short Japanese text into a sound clip without ever holding up a
// frame. `Request` returns at once; the clip is synthesised elsewhere and handed back by
// `TakeReady` on a later frame (at once when a recent clip is cached). The caller plays the
// clip like any other ("Speech/ねこ"), on the effects player, so the effects volume applies.
// The desktop backend speaks with espeak-ng's Japanese voice; the headless one makes silent
// clips at once, so the recorded effects show what was said.

#include <cstdint>
#include <string>
#include <vector>

namespace kf {

class AudioBackend;

class Speech {
  public:
    struct Clip {
        std::string text;
        std::string clip;  // the clip name to play, "Speech/<text>"
    };

    virtual ~Speech() = default;
    // Asks for `text` to be spoken; never blocks.
    virtual void Request(const std::string& text) = 0;
    // The clips finished since the last call, each already known to `audio` under its name.
    virtual std::vector<Clip> TakeReady(AudioBackend& audio) = 0;

    static std::string ClipName(const std::string& text) { return "Speech/" + text; }
};

// Silent clips, ready at once: what was asked for is what the audio record shows.
class HeadlessSpeech : public Speech {
  public:
    void Request(const std::string& text) override { ready.push_back({text, ClipName(text)}); }
    std::vector<Clip> TakeReady(AudioBackend& audio) override {
        (void)audio;
        std::vector<Clip> out;
        out.swap(ready);
        return out;
    }

  private:
    std::vector<Clip> ready;
};

}  // namespace kf
