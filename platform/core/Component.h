#pragma once
// A component gives an object behaviour. Its callbacks, in the order the engine calls them:
//   Created()         at once, when the component (or the template copy it belongs to) is made
//   Start()           once, before the first frame in which its object is active
//   Update()          every frame while its object is active and the component enabled
//   OnTriggerEnter()  when one of its object's trigger areas first touches another body
//   OnTap()           when the player taps its object (world objects with a size)
//   Removed()         when its object is removed, at the end of the frame
// See docs/frame.md for the order of work within a frame.

#include <functional>
#include <string>

#include "platform/core/Ref.h"
#include "platform/core/Routine.h"

namespace kf {

class Object;
class ComponentSettings;
class JsonWriter;
class Widget;

class Component : public Referenceable {
  public:
    ~Component() override = default;

    Object& Obj() const { return *object; }

    virtual void Created() {}
    virtual void Start() {}
    // The engine keeps a list of the components that update. This base Update, reached by a
    // component that does not have its own, takes the component off that list: an override must
    // not call it.
    virtual void Update() { updates = false; }
    virtual void OnTriggerEnter(Object& other) { (void)other; }
    virtual void OnTap() {}
    // World objects get taps only when one of their components says it wants them.
    virtual bool ReceivesTaps() const { return false; }
    virtual void Removed() {}

    // Reads this component's settings from a screen file; throws ScreenError on a bad setting.
    // The engine configures each component once (ConfigureOnce), before Created().
    virtual void Configure(const ComponentSettings& settings) { (void)settings; }
    void ConfigureOnce(const ComponentSettings& settings);
    // The component's state under its field names, for the driver's `inspect`: one Set a field,
    // each name once.
    virtual void Describe(JsonWriter& out) const { (void)out; }
    // Components that draw or meet the pointer are widgets (platform/core/Widget.h).
    virtual Widget* AsWidget() { return nullptr; }
    virtual const Widget* AsWidget() const { return nullptr; }

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value) { enabled = value; }
    bool Started() const { return started; }

    // Routines owned by this component: they end when it is removed or StopRoutines is called.
    RoutineId StartRoutine(Routine<> routine);
    void StopRoutine(RoutineId id);
    void StopRoutines();
    bool RoutineRunning(RoutineId id) const;
    // Calls `action` after `delay` seconds of game time and then every `interval` seconds.
    RoutineId StartRepeating(double delay, double interval, std::function<void()> action);

    // The registered type name ("Label", "AI"), or "" for an unregistered type.
    const std::string& TypeName() const;

  private:
    friend class Object;
    friend class Engine;
    void Attach(Object& owner) { object = &owner; }
    void Retire() { EndLife(); }

    Object* object = nullptr;
    bool enabled = true;
    bool started = false;
    bool configured = false;
    bool updates = true;                            // until the base Update runs
    mutable const std::string* typeName = nullptr;  // the registry's name, once found
};

}  // namespace kf
