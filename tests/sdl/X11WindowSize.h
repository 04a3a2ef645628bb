#pragma once
// A window's size as the X server has it. SDL's own figure is the size SDL asked for, which the
// window need not have got (nothing resizes it on a display without a window manager).

#include <SDL.h>

namespace kf::test {

// {0, 0} when the window is not an X window or its size cannot be read.
SDL_Point RealWindowSize(SDL_Window* window);

}  // namespace kf::test
