#pragma once
// Where the keyboard goes when the pointer is pressed, for every window alike: to the text field
// pressed, or back to the play field when the press is anywhere else.

#include "platform/core/Math.h"

namespace kf {

class Engine;
class Widget;

// The enabled widget that takes text on the object a press at the screen pixel reaches, or null.
Widget* KeyboardTargetAt(const Engine& engine, Vec2 screenPixel);

}  // namespace kf
