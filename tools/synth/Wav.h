#pragma once
#include <string>

#include "Dsp.h"

namespace synth {

// Writes the samples as a 16-bit PCM mono WAV at SAMPLE_RATE; false when the file cannot be written.
bool WriteWav(const std::string& path, const Buffer& samples);

}  // namespace synth
