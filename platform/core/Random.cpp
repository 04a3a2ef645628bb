#include "platform/core/Random.h"

#include <random>

#include "platform/core/EngineLocal.h"

namespace kf {
namespace {
// Each engine draws from its own source, so one engine's game never moves another's.
std::mt19937_64& Source() {
    static EngineLocal<std::mt19937_64> source{std::mt19937_64{std::random_device{}()}};
    return source;
}
}  // namespace

void Random::Seed(std::uint64_t seed) {
    Source().seed(seed);
}

std::uint64_t Random::Next() {
    return Source()();
}

float Random::Range(float a, float b) {
    // 24 random bits over 2^24 - 1 steps reach both ends exactly.
    constexpr std::uint64_t STEPS = (1u << 24) - 1;
    // Keeps the top 24 bits, 0 to 16777215.
    std::uint64_t bits = Next() >> 40;
    double t = static_cast<double>(bits) / static_cast<double>(STEPS);
    float value = static_cast<float>(a + (static_cast<double>(b) - a) * t);
    if (bits == STEPS) return b;
    return value;
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    // Widened before subtracting, since b - a can exceed int.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
    // Rejection keeps every value equally likely.
    std::uint64_t limit = UINT64_MAX - (UINT64_MAX % span);
    // With span 10, UINT64_MAX % 10 is 5, so the six highest draws are refused and the rest split
    // evenly.
    std::uint64_t draw;
    do {
        draw = Next();
    } while (draw >= limit);
    return static_cast<int>(a + static_cast<std::int64_t>(draw % span));
}

}  // namespace kf
