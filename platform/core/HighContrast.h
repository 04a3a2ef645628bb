#pragma once
// The high-contrast theme, applied to a frame's draw list once it is built: every text is drawn
// pure white or pure black, and what it stands on is made opaque and pushed away from the middle
// greys, so each text keeps at least MIN_CONTRAST against it. Pictures and fills nothing is
// written on keep their colours, so the field's blocks keep their looks and icons.

#include "platform/core/Math.h"

namespace kf {

class DrawList;

class HighContrast {
  public:
    static constexpr double MIN_CONTRAST = 7.0;

    // `background` is what the canvas shows where nothing is drawn (the camera's colour).
    static void Apply(DrawList& list, Color background);

    // Relative luminance of an sRGB colour (alpha ignored), 0 for black to 1 for white.
    static double Luminance(Color c);
    static double Contrast(Color a, Color b);
};

}  // namespace kf
