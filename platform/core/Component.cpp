#include "platform/core/Component.h"

#include "platform/core/Assert.h"
#include "platform/core/ComponentRegistry.h"
#include "platform/core/Engine.h"

namespace kf {
namespace {

Routine<> Repeat(std::int64_t firstTick, std::int64_t intervalTicks, std::function<void()> action) {
    // Absolute targets keep the timer on its beat, however long each frame was.
    std::int64_t next = firstTick;
    while (true) {
        co_await WaitScaledTicks{next};
        action();
        next += intervalTicks > 0 ? intervalTicks : 1;
    }
}

}  // namespace

void Component::ConfigureOnce(const ComponentSettings& settings) {
    KF_ASSERT(!configured, "a component was configured twice");
    configured = true;
    Configure(settings);
}

RoutineId Component::StartRoutine(Routine<> routine) {
    return Obj().GetEngine().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    Obj().GetEngine().Routines().Stop(id);
}

void Component::StopRoutines() {
    Obj().GetEngine().Routines().StopAll(this);
}

bool Component::RoutineRunning(RoutineId id) const {
    return Obj().GetEngine().Routines().IsRunning(id);
}

RoutineId Component::StartRepeating(double delay, double interval, std::function<void()> action) {
    const Clock& clock = Obj().GetEngine().GetClock();
    return StartRoutine(Repeat(clock.ScaledNow() + Clock::SecondsToTicks(delay),
                               Clock::SecondsToTicks(interval), std::move(action)));
}

const std::string& Component::TypeName() const {
    // The registry keeps a type's name where it is for good (registering again changes it in
    // place), so a found name is kept; an unregistered type is looked up again next time.
    if (typeName) return *typeName;
    const std::string& name = ComponentRegistry::NameOf(*this);
    if (!name.empty()) typeName = &name;
    return name;
}

}  // namespace kf
