#pragma once
// The driver: one JSON request a line on stdin, one JSON answer a line on stdout (docs/driver.md).
// Frames advance only on `step` and `idle`, by 1/60 s of unscaled time each.

#include <array>
#include <iosfwd>
#include <optional>
#include <string>

#include "platform/core/JsonWriter.h"
#include "platform/core/Math.h"
#include "platform/core/Value.h"
#include "platform/driver/DriverHost.h"
#include "platform/headless/HeadlessRenderer.h"

namespace kf {

class Engine;
class HeadlessAudio;
class Object;

class Driver {
  public:
    Driver(Engine& engine, HeadlessAudio* audio, DriverHost& host);
    // Answers lines until `quit` or the end of input; returns the exit code.
    int Run(std::istream& in, std::ostream& out);
    // Answers one request line.
    std::string Answer(const std::string& line);
    bool QuitRequested() const { return quit; }

    // An object as `inspect` lists it, written to `out`.
    // With `screenRect` ([x, y, width, height]: the object's bounding box where a player sees it),
    // `inspect` adds it.
    static void Describe(const Object& object, JsonWriter& out,
                         const std::array<float, 4>* screenRect = nullptr);
    static Value Describe(const Object& object);
    // One draw-list item as the `draw_list` op answers it.
    static Value Describe(const DrawItem& item);

  private:
    // Writes the op's members of the answer after its "ok"; an op the game registered
    // (DriverOps) gives its whole answer back instead.
    std::optional<Value> Handle(const Value& request, JsonWriter& out);
    int StepFrames(int frames);
    Object& Target(const Value& request);
    // The request's `x`, `y` as a screen pixel; `space` "world" reads them as world units.
    Vec2 ScreenPoint(const Value& request) const;
    // The object's rect, turned with it, as a bounding box in the host's pixels (top-left origin).
    std::array<float, 4> ScreenRect(const Object& object) const;

    Engine& engine;
    HeadlessAudio* audio;
    DriverHost& host;
    HeadlessRenderer headless;  // draws when the host has no renderer of its own
    bool quit = false;
};

}  // namespace kf
