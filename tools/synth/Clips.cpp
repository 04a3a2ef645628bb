/*
 * Renders the game's sounds from code: note, timbre and noise helpers at the top, one maker
 * function per sound below, and a table that pairs clip names with the makers. A maker fills a
 * buffer through Play, PlayLine or FilteredNoise, filters or echoes the sum where wanted, and
 * calls its Finish function last, since that sets the peak. The two music loops pass true for wrap
 * and loop all the way, so tails cross the seam; the effects leave it false and need a buffer long
 * enough for their tails. Noise seeds are fixed, so a maker gives the same samples on each call.
 */
#include "Clips.h"

#include <cmath>
#include <numbers>
#include <string>

namespace synth {

namespace {

// Timbres. All are a handful of sine partials, so nothing is harsh on small speakers.
std::vector<Partial> Bell() {
    // Each row is ratio, amplitude and decay per second. Higher partials die sooner, so the strike
    // is bright and the ring nearly pure: after 0.5 s the first is at exp(-1.75), about 0.17, the
    // last at 0.05 * exp(-8).
    return {{1.0, 1.0, 3.5}, {2.0, 0.35, 6.0}, {3.01, 0.12, 10.0}, {4.2, 0.05, 16.0}};
}
std::vector<Partial> Marimba() {
    return {{1.0, 1.0, 5.0}, {3.99, 0.22, 18.0}, {9.9, 0.04, 40.0}};
}
std::vector<Partial> Flute() {
    return {{1.0, 1.0, 0.0}, {2.0, 0.18, 0.0}, {3.0, 0.05, 0.0}};
}
std::vector<Partial> Pad() {
    // The second partial is slightly sharp of the first, so the two beat slowly: at 130.8 Hz they
    // lie 0.39 Hz apart, a swell about every 2.5 s.
    return {{1.0, 1.0, 0.0}, {1.003, 0.8, 0.0}, {2.0, 0.15, 0.0}};
}
std::vector<Partial> Hollow() {
    // Odd partials at 1/n², the amplitudes of a triangle wave.
    return {{1.0, 1.0, 0.0}, {3.0, 1.0 / 9.0, 0.0}, {5.0, 1.0 / 25.0, 0.0}};
}

// Leaves pitch and length at their defaults, because Play sets both for each note.
Note Voice(std::vector<Partial> partials, double gain, double attack, double release) {
    Note n;
    n.partials = std::move(partials);
    n.gain = gain;
    n.attack = attack;
    n.release = release;
    return n;
}

// Takes the note by value, so one voice can serve many calls. Any hz or seconds set beforehand is
// overwritten; a glideTo survives and stays an absolute pitch in Hz. Sounds given in Hz go
// straight to AddNote instead.
void Play(Buffer& out, double at, Note n, double midi, double seconds, bool wrap = false) {
    n.hz = MidiToHz(midi);
    n.seconds = seconds;
    AddNote(out, Samples(at), n, wrap);
}

Buffer Silence(double seconds) {
    return Buffer(static_cast<size_t>(Samples(seconds)), 0.0f);
}

// Half a sine hump, 0 at both ends and 1 at x = 0.5. It is never negative, so Wind can raise it to
// a fractional power.
double Smooth(double x) {
    return x <= 0.0 || x >= 1.0 ? 0.0 : std::sin(std::numbers::pi * x);
}

// "E5 - G5 . A5": one token a step; "-" holds the note before, "." is a rest.
int ParseNote(std::string_view token) {
    static constexpr int PITCH[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
    int pc = PITCH[token[0] - 'A'];
    size_t i = 1;
    if (token.size() > 2 && token[1] == '#') {
        ++pc;
        ++i;
    }
    // Expects a capital A to G, an optional # and one octave digit. E5 gives 12 * (5 + 1) + 4 =
    // 76, and A4 gives 69, which MidiToHz turns into 440 Hz.
    return 12 * (token[i] - '0' + 1) + pc;
}

// Reads the whole line first, as a note's length is known only once the holds after it are
// counted. With a step of 0.4 and legato 0.92, "E5 -" is held for 2 * 0.4 * 0.92 = 0.736 s. Notes
// are added with wrap, so the buffer must not be empty.
void PlayLine(Buffer& out, std::string_view line, double step, const Note& voice, double legato) {
    std::vector<std::pair<int, int>> notes;  // (first step, midi), lengths follow from holds
    std::vector<int> lengths;
    int stepIndex = 0;
    size_t pos = 0;
    while (pos < line.size()) {
        // After the last token find returns npos; the min turns that into the line's end and the
        // loop stops.
        const size_t end = std::min(line.find(' ', pos), line.size());
        const std::string_view token = line.substr(pos, end - pos);
        pos = end + 1;
        // Double spaces between bars give empty tokens, which must not use up a step.
        if (token.empty()) continue;
        if (token == "-") {
            if (!lengths.empty()) ++lengths.back();
        } else if (token != ".") {
            notes.emplace_back(stepIndex, ParseNote(token));
            lengths.push_back(1);
        }
        ++stepIndex;
    }
    for (size_t k = 0; k < notes.size(); ++k)
        Play(out, notes[k].first * step, voice, notes[k].second, lengths[k] * step * legato, true);
}

using Chord = std::vector<int>;
// Cadd9, Am7, D with no third, G sus: every tone in C major pentatonic, so any melody note fits.
const std::vector<Chord> PROGRESSION = {
    {48, 55, 62, 64}, {45, 52, 55, 60}, {50, 57, 60, 64}, {43, 50, 57, 60}};

Buffer MenuMusic() {
    constexpr double STEP = 0.4;  // an eighth at 75 BPM
    constexpr double BAR = 8 * STEP;
    // Four bars of 3.2 s make 12.8 s. The melody below has 32 steps of 0.4 s, the same length;
    // change one and the other must follow.
    Buffer out = Silence(4 * BAR);
    for (size_t bar = 0; bar < 4; ++bar) {
        const Chord& chord = PROGRESSION[bar];
        for (int midi : chord)
            Play(out, bar * BAR, Voice(Pad(), 0.11, 0.8, 1.2), midi, BAR - 0.2, true);
        // Indexes into the four chord tones, played two octaves up: the first bar starts 72, 86,
        // 79, 88. Every chord in PROGRESSION needs four tones for this.
        static constexpr int ARP[] = {0, 2, 1, 3, 2, 1, 3, 2};
        for (int k = 0; k < 8; ++k)
            Play(out, bar * BAR + k * STEP, Voice(Bell(), 0.07, 0.004, 0.3), chord[ARP[k]] + 24, 0.5, true);
    }
    Note lead = Voice(Flute(), 0.32, 0.06, 0.35);
    lead.vibratoHz = 5.0;
    lead.vibratoCents = 8.0;
    PlayLine(out, "E5 - G5 - A5 - - G5  E5 - - - D5 - C5 -  D5 - E5 - G5 - - E5  D5 - - - C5 - D5 -", STEP,
             lead, 0.92);
    // The delay is a step and a half, 0.6 s, so repeats fall between the steps. Peak scaling comes
    // after echo and filter because both change the level.
    Echo(out, 1.5 * STEP, 0.3, 0.25, true);
    LowPass(out, 5000.0, true);
    FinishLoop(out, 0.45f);
    return out;
}

Buffer GameMusic() {
    constexpr double STEP = 0.25;  // an eighth at 120 BPM
    constexpr double BAR = 8 * STEP;
    // Eight bars of 2 s, so the chords go round twice under one melody of 64 steps.
    Buffer out = Silence(8 * BAR);
    const Buffer tick = FilteredNoise(
        0.03, 11, Biquad::Kind::HIGH_PASS, 0.7, [](double) { return 7000.0; },
        [](double t) { return std::exp(-t * 120.0); });
    for (size_t bar = 0; bar < 8; ++bar) {
        const Chord& chord = PROGRESSION[bar % 4];
        const double at = bar * BAR;
        for (int midi : chord)
            Play(out, at, Voice(Pad(), 0.06, 0.3, 0.8), midi, BAR - 0.3, true);
        const Note bass = Voice({{1.0, 1.0, 3.0}, {2.0, 0.3, 6.0}}, 0.35, 0.01, 0.12);
        // Root, short root, fifth, octave: over the first chord that is 48, 48, 55, 60.
        Play(out, at, bass, chord[0], 0.45, true);
        Play(out, at + 3 * STEP, bass, chord[0], 0.2, true);
        Play(out, at + 4 * STEP, bass, chord[0] + 7, 0.45, true);
        Play(out, at + 6 * STEP, bass, chord[0] + 12, 0.2, true);
        // Ticks fall on the odd steps, with the one at step 5 louder. Mix does not wrap, but the
        // last tick starts at 15.75 s and its 0.03 s fit before the end at 16 s.
        for (int k = 1; k < 8; k += 2)
            Mix(out, tick, Samples(at + k * STEP), k == 5 ? 0.05 : 0.035);
    }
    PlayLine(out,
             "C5 . E5 G5 A5 . G5 E5  A4 . C5 E5 D5 - C5 .  D5 . E5 A5 G5 . E5 D5  G4 . A4 D5 D5 - - .  "
             "C5 . E5 G5 C6 . A5 G5  A5 . G5 E5 G5 - E5 .  D5 . E5 G5 A5 . C6 A5  G5 - E5 - D5 - - .",
             STEP, Voice(Marimba(), 0.4, 0.003, 0.15), 1.0);
    Echo(out, 1.5 * STEP, 0.25, 0.2, true);
    LowPass(out, 6000.0, true);
    FinishLoop(out, 0.45f);
    return out;
}

// A rising figure of bells: the reward sounds differ in length and height, not in kind.
Buffer Chime(const std::vector<int>& notes, double spacing, double ring) {
    // The last note starts one spacing before the end of the figure and needs ring plus its 0.1 s
    // release, so its tail always fits. Two notes at 0.07 with ring 0.45 give 0.69 s, and the
    // sound ends at 0.62 s.
    Buffer out = Silence(spacing * static_cast<double>(notes.size()) + ring + 0.1);
    for (size_t k = 0; k < notes.size(); ++k)
        Play(out, k * spacing, Voice(Bell(), 1.0 - 0.05 * k, 0.002, 0.1), notes[k], ring);
    return out;
}

Buffer Correct1() {
    Buffer out = Chime({79, 84}, 0.07, 0.45);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Correct2() {
    Buffer out = Chime({81, 88}, 0.07, 0.45);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Multiplier2x() {
    Buffer out = Chime({84, 88, 91, 96}, 0.06, 0.5);
    // A soft chord under the end of the figure; it is over by 0.2 + 0.25 + 0.3 = 0.75 s, within
    // the chime's 0.84 s.
    for (int midi : {84, 91})
        Play(out, 0.2, Voice(Pad(), 0.15, 0.05, 0.3), midi, 0.25);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Multiplier3x() {
    Buffer out = Chime({84, 88, 91, 93, 96, 100}, 0.05, 0.6);
    for (int midi : {72, 84, 91, 96})
        Play(out, 0.25, Voice(Pad(), 0.12, 0.05, 0.35), midi, 0.35);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Incorrect() {
    Buffer out = Silence(0.5);
    const Note voice = Voice(Hollow(), 1.0, 0.01, 0.08);
    Play(out, 0.0, voice, 62, 0.12);
    Note fall = voice;
    // The second tone sags half a semitone from its start at 57; MidiToHz accepts fractions.
    fall.glideTo = MidiToHz(56.5);
    Play(out, 0.17, fall, 57, 0.2);
    LowPass(out, 2500.0, false);
    // A held tone is dense: a lower peak gives it the loudness of the chimes, not more.
    FinishEffect(out, 0.3f);
    return out;
}

Buffer GameOver() {
    Buffer out = Silence(3.0);
    Note lead = Voice(Flute(), 0.5, 0.03, 0.25);
    lead.vibratoHz = 4.5;
    lead.vibratoCents = 10.0;
    const int line[] = {79, 76, 74};
    for (int k = 0; k < 3; ++k)
        Play(out, k * 0.32, lead, line[k], 0.28);
    // The long last note is where the vibrato reaches full depth, 0.75 s in. The three before it
    // are held for only 0.28 s and stay almost steady.
    Play(out, 0.96, lead, 72, 1.2);
    for (int midi : {45, 52, 60})
        Play(out, 0.0, Voice(Pad(), 0.12, 0.3, 0.4), midi, 0.7);
    // Enters before the first chord has died away at 1.1 s, so the harmony changes without a gap.
    // Its own tail ends at 2.8 s, inside the buffer.
    for (int midi : {48, 55, 64})
        Play(out, 0.9, Voice(Pad(), 0.12, 0.3, 0.7), midi, 1.2);
    Echo(out, 0.3, 0.3, 0.2, false);
    FinishEffect(out, 0.55f);
    return out;
}

Buffer ModeSelect() {
    // The band rises from 400 Hz to 400 * 7.5 = 3000 Hz in 0.35 s and then stays there, while the
    // envelope reaches zero at 0.4 s. The buffer is a full second to leave room for the strum.
    Buffer out = FilteredNoise(
        1.0, 21, Biquad::Kind::BAND_PASS, 2.0,
        [](double t) { return 400.0 * std::pow(7.5, std::min(t, 0.35) / 0.35); },
        [](double t) { return 0.4 * Smooth(t / 0.4); });
    const int strum[] = {72, 79, 84, 88};
    for (int k = 0; k < 4; ++k)
        Play(out, 0.25 + 0.035 * k, Voice(Bell(), 0.8, 0.002, 0.1), strum[k], 0.6);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Snow() {
    Buffer out = FilteredNoise(
        1.3, 31, Biquad::Kind::HIGH_PASS, 0.7, [](double) { return 4000.0; },
        [](double t) { return 0.25 * std::min(1.0, t / 0.03) * std::exp(-t * 3.0); });
    // One generator feeds times and pitches in turn, so one more draw in the loop shifts every
    // later sparkle.
    Rng rng(7);
    const int sparkle[] = {91, 93, 96, 98, 100, 103};
    for (int k = 0; k < 14; ++k) {
        const double at = 0.7 * rng.Uniform() * rng.Uniform();  // crowded at the start, thinning out
        const int midi = sparkle[rng.Next() % 6];
        Note bell = Voice({{1.0, 1.0, 9.0}, {2.0, 0.2, 16.0}}, 0.35 * (1.0 - at), 0.002, 0.05);
        Play(out, at, bell, midi, 0.45);
    }
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Electric() {
    Rng gate(41);
    std::vector<double> bursts;  // one level per 15 ms slot: the crackle comes and goes
    // The chance of a burst falls from 0.85 in the first slot to about 0.14 in the last. A slot
    // that fires gets a level from 0.4 to 1; the others are silent.
    for (int k = 0; k < 60; ++k)
        bursts.push_back(gate.Uniform() < 0.85 - k * 0.012 ? 0.4 + 0.6 * gate.Uniform() : 0.0);
    Buffer out = FilteredNoise(
        0.9, 43, Biquad::Kind::BAND_PASS, 0.8, [](double) { return 3000.0; },
        [&](double t) {
            // 60 slots of 15 ms cover the 0.9 s of noise; the min keeps the index in range should
            // the noise be made longer.
            const size_t slot = std::min(bursts.size() - 1, static_cast<size_t>(t / 0.015));
            return 0.9 * bursts[slot] * std::exp(-t * 3.5);
        });
    // The low filter removes most of the noise's energy, hence the gain above 1.
    const Buffer rumble = FilteredNoise(
        0.9, 47, Biquad::Kind::LOW_PASS, 0.7, [](double) { return 180.0; },
        [](double t) { return 2.5 * std::min(1.0, t / 0.02) * std::exp(-t * 4.0); });
    Mix(out, rumble, 0, 1.0);
    Note zap = Voice({{1.0, 1.0, 4.0}, {2.0, 0.4, 6.0}, {3.0, 0.2, 8.0}}, 0.5, 0.002, 0.1);
    zap.hz = 1400.0;
    zap.glideTo = 180.0;
    zap.seconds = 0.35;
    AddNote(out, 0, zap);
    LowPass(out, 6000.0, false);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer Wind() {
    constexpr double LENGTH = 1.5;
    // The centre goes from 350 Hz up to 1050 Hz at 0.75 s and back, peaking together with the
    // loudness.
    const auto gust = [](double t) {
        return 350.0 + 700.0 * std::pow(std::sin(std::numbers::pi * t / LENGTH), 2.0);
    };
    const auto swell = [](double t) { return std::pow(Smooth(t / LENGTH), 1.5); };
    Buffer out = FilteredNoise(LENGTH, 51, Biquad::Kind::BAND_PASS, 1.2, gust, swell);
    // A second band at 1.6 times the centre, 1680 Hz at the peak. Its own seed keeps it from being
    // the same noise filtered twice.
    const Buffer high = FilteredNoise(
        LENGTH, 53, Biquad::Kind::BAND_PASS, 3.0, [&](double t) { return gust(t) * 1.6; }, swell);
    Mix(out, high, 0, 0.5);
    FinishEffect(out, 0.7f);
    return out;
}

Buffer ButtonClick() {
    Buffer out = Silence(0.05);
    // Held for a few milliseconds only; the 30 ms release and the fast decay shape the click.
    Play(out, 0.0, Voice({{1.0, 1.0, 90.0}, {2.76, 0.3, 160.0}}, 1.0, 0.0005, 0.03), 93, 0.002);
    Play(out, 0.0, Voice({{1.0, 1.0, 60.0}}, 0.6, 0.0005, 0.03), 67, 0.005);
    FinishEffect(out, 0.45f);
    return out;
}

Buffer BlockLand() {
    Buffer out = Silence(0.2);
    // The drop from 150 to 70 Hz gives the weight, and the quiet tone and noise below add the
    // contact.
    Note thud = Voice({{1.0, 1.0, 25.0}}, 1.0, 0.001, 0.03);
    thud.hz = 150.0;
    thud.glideTo = 70.0;
    thud.seconds = 0.15;
    AddNote(out, 0, thud);
    Play(out, 0.0, Voice({{1.0, 1.0, 60.0}}, 0.3, 0.001, 0.03), 72, 0.05);
    const Buffer knock = FilteredNoise(
        0.02, 61, Biquad::Kind::LOW_PASS, 0.7, [](double) { return 1200.0; },
        [](double t) { return 0.3 * std::exp(-t * 200.0); });
    Mix(out, knock, 0, 1.0);
    FinishEffect(out, 0.5f);
    return out;
}

}  // namespace

const std::vector<Clip>& Catalogue() {
    // Built on the first call and kept until exit, so the reference stays valid. The table holds
    // functions, so nothing is rendered until a make is called.
    static const std::vector<Clip> CLIPS = {
        {"Correct1", Correct1},         {"Correct2", Correct2},
        {"Incorrect", Incorrect},       {"GameOver", GameOver},
        {"ModeSelect", ModeSelect},     {"Snow", Snow},
        {"Electric", Electric},         {"Wind", Wind},
        {"ButtonClick", ButtonClick},   {"2xMultiplier", Multiplier2x},
        {"3xMultiplier", Multiplier3x}, {"BlockLand", BlockLand},
        {"MenuMusic", MenuMusic},       {"GameMusic", GameMusic},
    };
    return CLIPS;
}

}  // namespace synth
