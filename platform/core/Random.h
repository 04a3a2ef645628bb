#pragma once
// The running engine's random source. Seed it for repeatable games (tests, the driver's `seed`).

#include <cstdint>

namespace kf {

class Random {
  public:
    static void Seed(std::uint64_t seed);
    // A float in [a, b], both ends included.
    static float Range(float a, float b);
    // An integer in [a, b): a included, b excluded. Gives a when b <= a.
    static int Range(int a, int b);
    // A raw 64-bit draw.
    static std::uint64_t Next();
};

}  // namespace kf
