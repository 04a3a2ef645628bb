// Apart from the tests: Xlib's macros (None, Bool, Status) clash with names in the game's headers.
#include "tests/sdl/X11WindowSize.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace kf::test {

SDL_Point RealWindowSize(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    XWindowAttributes attributes{};
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
        !XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return {0, 0};
    return {attributes.width, attributes.height};
}

}  // namespace kf::test
