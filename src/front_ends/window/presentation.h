// How the window's picture reaches the screen, in one of two ways.
//
// Where a graphics processor draws: the screen's pixels go into a streaming
// texture of the mode's own size, are enlarged by whole factors with
// nearest-neighbour sampling into a target texture, and that is drawn with
// linear filtering at the picture's size. When the picture is an exact
// multiple of the mode the second pass is skipped and the texture goes
// straight to the window.
//
// Where SDL's software renderer draws (no graphics processor), the window
// does both passes itself (software_scale.h), into a streaming texture of the
// picture's size that SDL only copies, and redoes only what changed. It draws
// a frame as soon as the program has written it, so that its refresh has
// only to present it.
//
// Either way the picture is letter-boxed in black.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "front_ends/picture/picture.h"
#include "front_ends/run/run_stats.h"
#include "front_ends/run/screen_tracker.h"

namespace kalvorin::front_ends {

using SteadyClock = std::chrono::steady_clock;

// What the window's pictures cost, for --stats.
struct PresentationCosts {
    Cost convert;   // display memory or text cells to 32-bit pixels
    Cost handover;  // those pixels handed to SDL's texture
    Cost scale;     // the software path's scaling
    Cost ahead;     // the software path's frames drawn ahead of their refresh
    Cost draw;      // drawing the window and presenting it
};

// One drawing of the window.
struct WindowArea {
    int window_w = 0, window_h = 0;  // in pixels
    PictureLayout layout;            // where the picture goes
    bool graphics = false;           // the picture is mode 13h's (else the text screen)
    bool whole = false;              // all of the window must be drawn (shown, exposed, resized)
};

class Presentation {
public:
    virtual ~Presentation() = default;

    // Makes what it draws with; false when SDL cannot (SDL_GetError says why).
    virtual bool create() = 0;
    // Lets go of it (the window closes, or the device was reset).
    virtual void destroy() = 0;

    // Takes what the last look at the screen found (the look began at
    // `looked`): true when the picture's pixels changed. A picture that
    // cannot take the change makes the screen forget what it showed, so that
    // the next look brings all of it.
    virtual bool update(ScreenTracker& screen, const ScreenChange& change, SteadyClock::time_point looked) = 0;

    // Draws the picture into the window, not yet presented. Returns an error
    // message, or "".
    virtual std::string draw(const ScreenTracker& screen, const WindowArea& area) = 0;

    // The render targets lost what they held.
    virtual void targets_reset() {}

    // Frames are drawn as soon as the program has written them.
    virtual bool draws_ahead() const = 0;

    // --stats: what became of the pixels, "handed to SDL, which scales, ..."
    virtual std::string path_summary() const = 0;
};

// `costs` is where either counts what it does.
std::unique_ptr<Presentation> make_gpu_presentation(SDL_Renderer* renderer, bool targets, PresentationCosts& costs);
std::unique_ptr<Presentation> make_software_presentation(SDL_Renderer* renderer, std::uint32_t format,
                                                         PresentationCosts& costs);

// Black where the picture is not: the bars on either side of it (a software
// renderer would otherwise fill the whole window first).
void fill_bars(SDL_Renderer* renderer, int window_w, int window_h, const PixelRect& picture);

}  // namespace kalvorin::front_ends
