// What the X server says of the window, where SDL's X11 video driver shows
// it: whether a window manager puts windows in full screen, and where the
// window really is. SDL's own idea of the window's size follows what it asked
// for, which an X server without a window manager does not always do.
#pragma once

#include <SDL.h>

#include <optional>

#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

// Whether the window's X display has a window manager running that puts
// windows in full screen when asked (_NET_WM_STATE_FULLSCREEN): one that
// names itself on the root window (_NET_SUPPORTING_WM_CHECK, on a window that
// names itself too) and lists the state among those it supports
// (_NET_SUPPORTED). True on other video drivers, whose compositors do.
bool window_manager_does_full_screen(SDL_Window* window);

// The window's place on the screen and its size, in the X server's pixels,
// as the X server has them now; nothing on other video drivers.
std::optional<PixelRect> x11_geometry(SDL_Window* window);

}  // namespace kalvorin::front_ends
