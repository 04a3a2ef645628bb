#pragma once
// Escape acts as the screen's pause or back button, whichever it shows, for the window's
// keyboard and the driver alike.

namespace kf {

class Engine;

// Taps the first shown, enabled pause or back button; false when the screen has none.
bool PressEscapeTarget(Engine& engine);

}  // namespace kf
