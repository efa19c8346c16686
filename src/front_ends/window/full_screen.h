// The window in full screen and back (--fullscreen, Alt+Enter).
//
// Where a window manager puts windows in full screen (x11_desktop.h), or on
// a video driver other than X11, SDL asks the system for it. On an X server
// without one (a bare Xvfb, a kiosk), or with one that does not, nothing would
// answer: SDL would take the window for the display's size while the X window
// kept its own, and the picture laid out for the display would be cropped.
// There the window puts itself in full screen: without its border, moved to
// the display's corner and sized to the display; and back where and as large
// as it was. Either way SDL's size for the window is then the size it has,
// which the picture is laid out in.
#pragma once

#include <SDL.h>

namespace kalvorin::front_ends {

class FullScreen {
public:
    // For the window `window` (open, shown or not).
    explicit FullScreen(SDL_Window* window);

    bool on() const { return on_; }
    void set(bool on);
    void toggle() { set(!on_); }

    // The window manager (or the compositor) puts the window in full screen.
    bool by_system() const { return by_system_; }

private:
    SDL_Window* window_;
    bool by_system_;
    bool on_ = false;
    SDL_Rect windowed_{};  // where the window was before it went full screen itself
};

}  // namespace kalvorin::front_ends
