/*
 * Counts real and game time in whole ticks, and gives game code the running engine's clock in
 * seconds through Time. Advance must run once per frame, since the deltas describe only its latest
 * call.
 */
#include "platform/core/Clock.h"

#include <cmath>

#include "platform/core/Engine.h"

namespace kf {

// Rounds to the nearest tick: 1/60 s gives 12000. Negative, NaN and infinite input gives 0.
std::int64_t Clock::SecondsToTicks(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0.0) return 0;
    return static_cast<std::int64_t>(std::llround(seconds * static_cast<double>(TICKS_PER_SECOND)));
}

void Clock::Advance(std::int64_t unscaledTicks) {
    if (unscaledTicks < 0) unscaledTicks = 0;
    ++frameCount;
    unscaledDelta = unscaledTicks;
    unscaledNow += unscaledTicks;
    if (timeScale == 1.0f) {
        scaledDelta = unscaledTicks;
    } else {
        // At scale 0.5, a frame of 12001 ticks is 6000.5: the clock moves 6000 and carries 0.5, so
        // the next such frame moves 6001. At scale 0 it stands still and the carry is kept.
        double exact = static_cast<double>(unscaledTicks) * static_cast<double>(timeScale) + scaledCarry;
        scaledDelta = static_cast<std::int64_t>(std::floor(exact));
        scaledCarry = exact - static_cast<double>(scaledDelta);
    }
    scaledNow += scaledDelta;
}

float Time::DeltaTime() {
    return static_cast<float>(Clock::TicksToSeconds(GetClock().ScaledDelta()));
}
float Time::UnscaledDeltaTime() {
    return static_cast<float>(Clock::TicksToSeconds(GetClock().UnscaledDelta()));
}
double Time::Now() {
    return Clock::TicksToSeconds(GetClock().ScaledNow());
}
double Time::UnscaledNow() {
    return Clock::TicksToSeconds(GetClock().UnscaledNow());
}
float Time::TimeScale() {
    return GetClock().TimeScale();
}
void Time::SetTimeScale(float scale) {
    Engine::Current().GetClockForWrite().SetTimeScale(scale);
}
std::int64_t Time::FrameCount() {
    return GetClock().FrameCount();
}
const Clock& Time::GetClock() {
    return Engine::Current().GetClock();
}

}  // namespace kf
