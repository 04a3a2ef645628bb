// Apart from the tests: Xlib's macros (None, Bool, Status) clash with names in the game's headers.
#include "tests/sdl/X11Display.h"

#include <X11/Xlib.h>

namespace kf::test {

bool XDisplayHold::Open() {
    Close();
    display = XOpenDisplay(nullptr);
    return display != nullptr;
}

void XDisplayHold::Close() {
    if (display) XCloseDisplay(static_cast<Display*>(display));
    display = nullptr;
}

}  // namespace kf::test
