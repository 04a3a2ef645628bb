/*
 * Turns note and noise descriptions into samples and finishes them for playback. AddNote and Mix
 * add into a buffer the caller has sized and never lengthen it; LowPass and Echo then rework the
 * whole buffer in place. With loop set, those two first run once round without output, so their
 * memory at the first sample already holds the loop's end. FinishEffect or FinishLoop comes last,
 * because scaling to the peak must see the final samples.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace synth {

uint64_t Rng::Next() {
    // Unsigned overflow wraps by definition, and the sequence relies on it.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double Rng::Uniform() {
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and never rounds up
    // to 1.
    return static_cast<double>(Next() >> 11) * 0x1.0p-53;
}

double Rng::Bipolar() {
    return Uniform() * 2.0 - 1.0;
}

double MidiToHz(double note) {
    // Twelve steps double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

int Samples(double seconds) {
    return static_cast<int>(std::lround(seconds * SAMPLE_RATE));
}

// Start must not be negative, and with wrap the buffer must not be empty, as the index is taken
// modulo its size. Without wrap the note is cut at the buffer's end.
void AddNote(Buffer& out, int start, const Note& note, bool wrap) {
    const int held = Samples(note.seconds);
    const int total = held + Samples(note.release);
    // At least one sample, so that even a zero attack starts from silence.
    const int attack = std::max(1, Samples(note.attack));
    const int size = static_cast<int>(out.size());
    constexpr double TAU = 2.0 * std::numbers::pi;
    std::vector<Partial> partials = note.partials;
    if (partials.empty()) partials.push_back(Partial{});
    std::vector<double> level(partials.size());
    std::vector<double> fall(partials.size());
    for (size_t p = 0; p < partials.size(); ++p) {
        level[p] = partials[p].amp;
        // Decay as a factor per sample, which spares an exp for each one. A decay of 3.5 leaves
        // exp(-3.5), about 3 percent, after a second.
        fall[p] = std::exp(-partials[p].decay / SAMPLE_RATE);
    }
    double phase = 0.0;
    for (int i = 0; i < total; ++i) {
        int at = start + i;
        if (wrap) at %= size;
        if (at >= size) break;
        const double t = static_cast<double>(i) / SAMPLE_RATE;
        double hz = note.hz;
        // Slides evenly in pitch, not in Hz: from 1400 to 180 Hz the midpoint is about 502 Hz. The
        // release stays on the end pitch.
        if (note.glideTo > 0.0) hz *= std::pow(note.glideTo / note.hz, std::min(1.0, t / note.seconds));
        // Vibrato comes in late, as a singer's would, so short notes stay steady.
        if (note.vibratoCents > 0.0) {
            // No vibrato up to 0.25 s, full depth from 0.75 s; 8 cents are 4 at 0.5 s.
            const double depth = note.vibratoCents * std::min(1.0, std::max(0.0, t - 0.25) / 0.5);
            hz *= std::pow(2.0, depth * std::sin(TAU * note.vibratoHz * t) / 1200.0);
        }
        // Summing the phase keeps the wave continuous while the pitch moves. It is not wrapped at
        // a full turn, since a partial with a ratio such as 3.01 would jump there.
        phase += TAU * hz / SAMPLE_RATE;
        double env = note.gain;
        // Raised-cosine edges keep every note free of clicks.
        if (i < attack) env *= 0.5 - 0.5 * std::cos(std::numbers::pi * i / attack);
        if (i >= held) env *= 0.5 + 0.5 * std::cos(std::numbers::pi * (i - held) / std::max(1, total - held));
        double s = 0.0;
        for (size_t p = 0; p < level.size(); ++p) {
            s += level[p] * std::sin(phase * partials[p].ratio);
            level[p] *= fall[p];
        }
        out[static_cast<size_t>(at)] += static_cast<float>(s * env);
    }
}

void Biquad::Set(Kind kind, double hz, double q) {
    // The centre is held between 10 Hz and 19845 Hz, below half the sample rate. Only coefficients
    // change here, so a sweep can call Set between samples without losing the filter's history.
    const double w = 2.0 * std::numbers::pi * std::clamp(hz, 10.0, SAMPLE_RATE * 0.45) / SAMPLE_RATE;
    const double alpha = std::sin(w) / (2.0 * q);
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    switch (kind) {
        case Kind::LOW_PASS:
            b0 = (1.0 - c) / 2.0;
            b1 = 1.0 - c;
            b2 = b0;
            break;
        case Kind::HIGH_PASS:
            b0 = (1.0 + c) / 2.0;
            b1 = -(1.0 + c);
            b2 = b0;
            break;
        case Kind::BAND_PASS:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
    }
    // Dividing by a0 once here saves Process a division per sample.
    b0 /= a0;
    b1 /= a0;
    b2 /= a0;
    a1 = -2.0 * c / a0;
    a2 = (1.0 - alpha) / a0;
}

float Biquad::Process(float x) {
    // Depends on the last two inputs and outputs, so samples must come in order, with one Biquad
    // per signal.
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return static_cast<float>(y);
}

void Mix(Buffer& out, const Buffer& in, int start, double gain) {
    for (size_t i = 0; i < in.size(); ++i) {
        const size_t at = static_cast<size_t>(start) + i;
        // What runs past the end is dropped, not wrapped as in AddNote.
        if (at >= out.size()) break;
        out[at] += static_cast<float>(in[i] * gain);
    }
}

void LowPass(Buffer& buf, double hz, bool loop) {
    Biquad filter;
    filter.Set(Biquad::Kind::LOW_PASS, hz, std::numbers::sqrt2 / 2.0);
    // On a loop the first round only settles the filter on the loop's own end.
    if (loop)
        for (float s : buf)
            filter.Process(s);
    for (float& s : buf)
        s = filter.Process(s);
}

void Echo(Buffer& buf, double delaySeconds, double feedback, double mix, bool loop) {
    // Must come to at least one sample, because pos is taken modulo the delay.
    const size_t delay = static_cast<size_t>(Samples(delaySeconds));
    std::vector<float> line(delay, 0.0f);
    size_t pos = 0;
    const Buffer dry = buf;
    for (int round = loop ? 0 : 1; round < 2; ++round) {
        for (size_t i = 0; i < buf.size(); ++i) {
            // Read before it is overwritten, so this value is exactly one delay old. With mix 0.25
            // and feedback 0.3 the repeats come at 0.25, 0.075 and 0.0225 of the dry sound.
            const float repeat = line[pos];
            line[pos] = static_cast<float>(dry[i] + repeat * feedback);
            pos = (pos + 1) % delay;
            if (round == 1) buf[i] = static_cast<float>(dry[i] + repeat * mix);
        }
    }
}

namespace {

void Scale(Buffer& buf, float peak) {
    float most = 0.0f;
    for (float s : buf)
        most = std::max(most, std::abs(s));
    // Silence stays as it is; scaling it would divide by zero.
    if (most <= 0.0f) return;
    for (float& s : buf)
        s *= peak / most;
}

}  // namespace

void FinishEffect(Buffer& buf, float peak) {
    // One-pole DC blocker at about 20 Hz: below anything a phone speaker plays.
    const double r = std::exp(-2.0 * std::numbers::pi * 20.0 / SAMPLE_RATE);
    double prevIn = 0.0, prevOut = 0.0;
    for (float& s : buf) {
        const double y = s - prevIn + r * prevOut;
        prevIn = s;
        prevOut = y;
        s = static_cast<float>(y);
    }
    // Short ramps at both ends: a player may start or cut the sound anywhere without a click.
    const size_t fade = std::min(buf.size() / 2, static_cast<size_t>(Samples(0.004)));
    for (size_t i = 0; i < fade; ++i) {
        const float ramp = static_cast<float>(i) / static_cast<float>(fade);
        buf[i] *= ramp;
        buf[buf.size() - 1 - i] *= ramp;
    }
    // A short sound cuts the blocker's slow tail off; a smooth hump takes the rest of the mean out.
    double mean = 0.0, humpMean = 0.0;
    std::vector<double> hump(buf.size());
    for (size_t i = 0; i < buf.size(); ++i) {
        // The hump is zero at the start and nearly so at the end, so subtracting it keeps the
        // faded edges quiet, which a constant shift would not.
        hump[i] = std::pow(
            std::sin(std::numbers::pi * static_cast<double>(i) / static_cast<double>(buf.size())), 2);
        mean += buf[i];
        humpMean += hump[i];
    }
    // Both values are sums, and their ratio is the hump height that brings the total to zero. A
    // one-sample buffer has no hump and is skipped.
    if (humpMean > 0.0)
        for (size_t i = 0; i < buf.size(); ++i)
            buf[i] -= static_cast<float>(mean / humpMean * hump[i]);
    Scale(buf, peak);
}

void FinishLoop(Buffer& buf, float peak) {
    double mean = 0.0;
    for (float s : buf)
        mean += s;
    mean /= static_cast<double>(std::max<size_t>(1, buf.size()));
    // A constant shift moves both sides of the seam alike. Ramps here would be heard as a dip on
    // every round.
    for (float& s : buf)
        s -= static_cast<float>(mean);
    Scale(buf, peak);
}

}  // namespace synth
