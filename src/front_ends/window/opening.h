// Opening the window: which of SDL's video drivers may show it, what is said
// when there is no display, the window's size at the start, and the
// renderer that draws in it (SDL's software renderer in place of an OpenGL
// that the processor draws).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

// The host's libraries that SDL sets up (D-Bus, the GL driver) keep some of
// what they allocate until the process ends. A leak checker is told to look
// away while they are set up: those blocks are not the program's.
struct HostLibrarySetup {
    HostLibrarySetup();
    ~HostLibrarySetup();
    HostLibrarySetup(const HostLibrarySetup&) = delete;
    HostLibrarySetup& operator=(const HostLibrarySetup&) = delete;
};

// The whole factor of the base picture (base_picture) that the window opens
// at, on a desktop whose usable area is `usable`: --scale (`scale`, 0 when
// not given), but no larger than the largest whole factor that fits in the
// usable area; by default the largest that fits in four fifths of it. At
// least 1.
int start_scale(PixelRect usable, int scale, PixelRect base);

// Of SDL's video drivers (in its order of preference), those that show a
// window on a screen, as SDL's hint lists them: not the off-screen and dummy
// ones, and not Wayland unless `wayland_reachable` (it would only complain on
// standard error).
std::string visible_video_drivers(const std::vector<std::string>& drivers, bool wayland_reachable);

// Why no display could be opened, as far as the environment's DISPLAY and
// WAYLAND_DISPLAY (null when unset) tell.
std::string missing_display(const char* display, const char* wayland_display);

// The window as it was opened, and what draws in it.
struct OpenWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;

    std::string video_driver;
    std::string renderer_name;
    std::string gl_renderer;      // what draws for OpenGL, as its driver names it (when SDL's pick was OpenGL)
    bool gl_passed_over = false;  // it is drawn by the processor, and SDL's software renderer draws instead
    int max_texture = 4096;       // the largest side of a texture
    bool targets = false;         // render targets are supported
    // SDL's software renderer draws (the window scales the picture itself),
    // into an image of this pixel format.
    bool software = false;
    std::uint32_t window_format = SDL_PIXELFORMAT_ARGB8888;
    // --vsync: presents at least this far apart, should the host not wait
    // for its refresh (0: no such limit).
    std::int64_t min_present_interval_ns = 0;

    // "x11 video, software renderer, in place of OpenGL on ..., which the
    // processor draws", for --stats.
    std::string description() const;

    // The window goes; the libraries SDL loaded stay until the process ends
    // and the system unloads them (SDL_Quit would unload them first, and
    // what they still hold would look lost to a leak checker).
    void close();
};

struct Opening {
    OpenWindow window;
    std::string error;        // "" when the window is open (hidden)
    bool no_display = false;  // there was no display to open it on
    // Then why, for a line that goes on: "no display to open a window on
    // (neither DISPLAY nor WAYLAND_DISPLAY is set)".
    std::string no_display_reason;
};

// Opens the window, hidden, as the options ask, with its renderer.
Opening open_window(const Options& options);

// What is said when SDL cannot draw in the window (SDL_GetError says why).
std::string cannot_draw();

}  // namespace kalvorin::front_ends
