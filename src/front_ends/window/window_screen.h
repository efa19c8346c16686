// What the window shows: the machine's screen as it was last looked at
// (screen_tracker.h), brought to the presentation (presentation.h), drawn and
// presented. Paced by the host's display (--vsync), presents are kept nearly
// its refresh apart, should the host not wait for it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "front_ends/command_line/options.h"
#include "front_ends/run/screen_tracker.h"
#include "front_ends/window/opening.h"
#include "front_ends/window/presentation.h"

namespace kalvorin::front_ends {

// Of the renderer's output of `output_w` x `output_h` pixels, for a window
// that SDL takes to be `window_w` x `window_h` (in points), the size that the
// window shows where its image is shown from its top-left corner, as SDL's
// software renderer's is: all of it, or the X window's size `x11` (in points,
// when known) where that is smaller. While a window manager resizes the
// window, SDL can take it for the size asked for before it has it.
PixelRect shown_output(int output_w, int output_h, int window_w, int window_h, std::optional<PixelRect> x11);

class WindowScreen {
public:
    // For the window `window` opened, as the options ask; `host_paced`: the
    // host's display paces the refresh (--vsync).
    WindowScreen(const Options& options, const OpenWindow& window, bool host_paced);

    // Makes and lets go of what the presentation draws with; create returns
    // false when SDL cannot (SDL_GetError says why).
    bool create() { return presentation_->create(); }
    void destroy() { presentation_->destroy(); }
    // Every texture was lost: makes them anew, and everything is drawn again.
    bool recreate();

    // The window is shown now.
    void start();

    // Looks at the machine's screen at refresh `refresh` (which says whether
    // the cursor blinks on) and brings the picture up to date; true when its
    // pixels changed.
    bool update(std::int64_t refresh);

    // Draws the window and presents it; with `ahead`, only draws it, for the
    // next refresh to present. Returns an error message, or "".
    std::string draw(bool ahead = false);
    // Presents what was drawn ahead (drawn_ahead).
    void present_drawn() { present(SteadyClock::now()); }

    // The window must be drawn whole (shown, exposed, resized).
    void redraw() { redraw_ = true; }
    bool needs_redraw() const { return redraw_; }
    bool drawn_ahead() const { return drawn_ahead_; }
    void targets_reset();

    // Frames are drawn as soon as the program has written them.
    bool draws_ahead() const { return presentation_->draws_ahead(); }

    const ScreenTracker& shown() const { return tracker_; }

    // --stats: "N pictures updated: pixels ...; M presents ...".
    std::string cost_summary() const;

private:
    void present(SteadyClock::time_point start);
    // Paced by the host, a present waits until the last is far enough behind.
    void keep_present_interval();

    const Options& options_;
    SDL_Window* window_;
    SDL_Renderer* renderer_;
    int max_texture_;
    bool software_;
    bool host_paced_;
    SteadyClock::duration min_present_interval_;
    SteadyClock::time_point last_present_{};

    ScreenTracker tracker_;
    PresentationCosts costs_;
    std::unique_ptr<Presentation> presentation_;
    bool redraw_ = true;
    bool drawn_ahead_ = false;
    PixelRect
        shown_{};  // the software renderer's output that the window showed at the last whole drawing  // a frame is drawn in the window, and the next refresh presents it
};

}  // namespace kalvorin::front_ends
