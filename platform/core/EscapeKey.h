#pragma once
// The Escape key, for the window's keyboard and the driver alike: it presses the cancel control of
// the topmost open panel (a popup's close, an overlay's back) or, with no panel open, the screen's
// back control. Screen files say which buttons these are (Button's "escape"); the engine knows no
// names. A control under something that stops taps is not pressed, as a tap there would not be.

namespace kf {

class Engine;

// Presses the control Escape stands for; false when there is none, or it could not be tapped.
bool PressEscapeTarget(Engine& engine);

}  // namespace kf
