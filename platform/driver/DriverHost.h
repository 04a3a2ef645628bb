#pragma once
// What the driver needs from the front end it runs in: the window draws after each frame and
// can take screenshots; headless does neither.

#include <string>

#include "platform/core/Math.h"

namespace kf {

class DrawList;

class DriverHost {
  public:
    virtual ~DriverHost() = default;
    // After every frame the driver steps (draw, handle window events).
    virtual void AfterFrame() {}
    // Writes a PNG of what the window shows; false with a reason when it cannot.
    virtual bool Screenshot(const std::string& path, std::string& error) {
        (void)path;
        error = "screenshot needs the window (run without --headless)";
        return false;
    }
    // The frame's draw list built afresh (the driver's `draw_list`); null leaves it to the
    // driver's headless renderer.
    virtual const DrawList* DrawFrame() { return nullptr; }
    // Where a screen pixel (the engine's, counted from the top left) is in the front end's own
    // pixels: the window's points on the desktop, CSS pixels in a browser page. Headless, the same.
    virtual Vec2 FromScreenPixel(Vec2 pixel) const { return pixel; }
};

}  // namespace kf
