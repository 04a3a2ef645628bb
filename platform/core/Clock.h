#pragma once
// The engine's clocks, kept in integer ticks so fixed steps and waits add up exactly
// (90 frames of 1/60 s are exactly 1.5 s, never 1.4999999).

#include <cstdint>

namespace kf {

class Clock {
  public:
    // Divisible by 30, 50, 60, 100, 120, 144 and 240, so common frame rates are whole ticks.
    static constexpr std::int64_t TICKS_PER_SECOND = 720000;

    static std::int64_t SecondsToTicks(double seconds);
    static double TicksToSeconds(std::int64_t ticks) {
        return static_cast<double>(ticks) / static_cast<double>(TICKS_PER_SECOND);
    }

    // Moves both clocks on by one frame of `unscaledTicks`; the scaled clock moves by that times
    // the time scale, with fractions carried over to the next frame.
    void Advance(std::int64_t unscaledTicks);

    std::int64_t UnscaledNow() const { return unscaledNow; }
    std::int64_t ScaledNow() const { return scaledNow; }
    std::int64_t UnscaledDelta() const { return unscaledDelta; }
    std::int64_t ScaledDelta() const { return scaledDelta; }
    std::int64_t FrameCount() const { return frameCount; }

    float TimeScale() const { return timeScale; }
    // Negative scales are held at 0.
    void SetTimeScale(float scale) { timeScale = scale < 0.0f ? 0.0f : scale; }

  private:
    std::int64_t unscaledNow = 0;
    std::int64_t scaledNow = 0;
    std::int64_t unscaledDelta = 0;
    std::int64_t scaledDelta = 0;
    std::int64_t frameCount = 0;
    double scaledCarry = 0.0;
    float timeScale = 1.0f;
};

// What game code reads: the clocks of the running engine, in seconds.
class Time {
  public:
    static float DeltaTime();          // this frame's game-time step (scaled)
    static float UnscaledDeltaTime();  // this frame's real step
    static double Now();               // game time since start (scaled)
    static double UnscaledNow();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static std::int64_t FrameCount();
    static const Clock& GetClock();
};

}  // namespace kf
