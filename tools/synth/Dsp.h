#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// The few building blocks the game's sounds are made of: notes with partials, filtered noise, an echo.
namespace synth {

inline constexpr int SAMPLE_RATE = 44100;
using Buffer = std::vector<float>;

// A generator defined bit for bit (splitmix64): the same seed gives the same sounds on every platform,
// which the standard distributions do not promise.
class Rng {
  public:
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t Next();
    double Uniform();  // [0, 1)
    double Bipolar();  // [-1, 1)

  private:
    uint64_t state;
};

double MidiToHz(double note);
int Samples(double seconds);

struct Partial {
    double ratio = 1.0;
    double amp = 1.0;
    double decay = 0.0;  // per second; 0 holds the partial for the whole note
};

struct Note {
    double hz = 440.0;
    double seconds = 0.5;  // held time before the release
    double gain = 1.0;
    double attack = 0.005;
    double release = 0.05;
    double glideTo = 0.0;  // end pitch of a slide over the held time; 0 for none
    double vibratoHz = 0.0;
    double vibratoCents = 0.0;
    std::vector<Partial> partials;  // none is a pure sine
};

// Mixes the note in at `start`. With `wrap` a tail running past the end continues at the start,
// so a loop's last bar rings into its first.
void AddNote(Buffer& out, int start, const Note& note, bool wrap = false);

class Biquad {
  public:
    enum class Kind { LOW_PASS, HIGH_PASS, BAND_PASS };
    void Set(Kind kind, double hz, double q);
    float Process(float x);

  private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// White noise through a filter whose centre follows `hzAt(t)`, shaped by `envAt(t)`.
template <typename HzFn, typename EnvFn>
Buffer FilteredNoise(double seconds, uint64_t seed, Biquad::Kind kind, double q, HzFn hzAt, EnvFn envAt) {
    Buffer out(static_cast<std::size_t>(Samples(seconds)));
    Rng rng(seed);
    Biquad filter;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        if (i % 32 == 0) filter.Set(kind, hzAt(t), q);
        out[i] = static_cast<float>(filter.Process(static_cast<float>(rng.Bipolar())) * envAt(t));
    }
    return out;
}

void Mix(Buffer& out, const Buffer& in, int start, double gain);
void LowPass(Buffer& buf, double hz, bool loop);
// A feedback echo; on a loop it runs twice round so the repeats of the end land on the start.
void Echo(Buffer& buf, double delaySeconds, double feedback, double mix, bool loop);
// Effects lose their DC with a gentle high-pass and end in silence; loops only lose their mean.
void FinishEffect(Buffer& buf, float peak);
void FinishLoop(Buffer& buf, float peak);

}  // namespace synth
