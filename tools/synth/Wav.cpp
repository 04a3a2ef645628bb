/*
 * Writes a buffer as a 16-bit mono WAV file. The header and samples are built in one string and
 * written in a single call.
 */
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace synth {

namespace {

// WAV is little-endian whatever the host is, so bytes are written one by one.
void Put(std::string& out, uint32_t value, int bytes) {
    // Lowest byte first: 44100 is 0xAC44 and goes out as 44 AC 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

bool WriteWav(const std::string& path, const Buffer& samples) {
    constexpr uint32_t BYTES_PER_SAMPLE = 2;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * BYTES_PER_SAMPLE);
    std::string out;
    out.reserve(44 + dataBytes);
    out += "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 2205 samples are 4410 data bytes, giving
    // 4446 here.
    Put(out, 36 + dataBytes, 4);
    out += "WAVEfmt ";
    Put(out, 16, 4);  // PCM fmt chunk size
    Put(out, 1, 2);   // PCM
    Put(out, 1, 2);   // mono
    Put(out, SAMPLE_RATE, 4);
    Put(out, SAMPLE_RATE * BYTES_PER_SAMPLE, 4);
    Put(out, BYTES_PER_SAMPLE, 2);
    Put(out, 16, 2);
    out += "data";
    Put(out, dataBytes, 4);
    for (float s : samples) {
        // Clamping first keeps louder samples from wrapping round in 16 bits.
        const long v = std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f);
        Put(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(v))), 2);
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    // A failed open also ends up here as false.
    return static_cast<bool>(file);
}

}  // namespace synth
