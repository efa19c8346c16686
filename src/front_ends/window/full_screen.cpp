/*
 * Switches a window in and out of full screen by one of two ways, chosen once in the constructor:
 * SDL's desktop full screen, or a borderless window stretched over its display. The second way
 * keeps the old position and size in windowed_ to restore them later.
 */
#include "front_ends/window/full_screen.h"

#include <algorithm>

#include "front_ends/window/x11_desktop.h"

namespace kalvorin::front_ends {

FullScreen::FullScreen(SDL_Window* window) : window_(window), by_system_(window_manager_does_full_screen(window)) {}

void FullScreen::set(bool on) {
    if (on == on_) return;
    on_ = on;
    if (by_system_) {
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        return;
    }
    if (on) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect display{};
        // A failed display lookup gives a negative index, which becomes display 0.
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0) {
            // Undone so that a later set(true) tries again.
            on_ = false;  // nowhere to go
            return;
        }
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, display.x, display.y);
        SDL_SetWindowSize(window_, display.w, display.h);
        SDL_RaiseWindow(window_);
    } else {
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        SDL_SetWindowBordered(window_, SDL_TRUE);
    }
}

}  // namespace kalvorin::front_ends
