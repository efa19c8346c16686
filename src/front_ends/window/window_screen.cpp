/*
 * Keeps the window's picture in step with the machine's screen. update looks for changes through
 * the tracker and hands them to the presentation; draw then lays the picture out and presents it,
 * or leaves it drawn for a later present. redraw_ carries the need for a whole drawing from one
 * call to the next until a present clears it.
 */
#include "front_ends/window/window_screen.h"

#include <cstdio>
#include <thread>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

WindowScreen::WindowScreen(const Options& options, const OpenWindow& window, bool host_paced)
    : options_(options),
      window_(window.window),
      renderer_(window.renderer),
      max_texture_(window.max_texture),
      host_paced_(host_paced),
      min_present_interval_(std::chrono::nanoseconds(window.min_present_interval_ns)),
      // The software path scales only the columns that changed as well.
      tracker_(ScreenTracker::Settings{ColourOrder::argb, window.software, true}),
      presentation_(window.software ? make_software_presentation(window.renderer, window.window_format, costs_)
                                    : make_gpu_presentation(window.renderer, window.targets, costs_)) {}

bool WindowScreen::recreate() {
    presentation_->destroy();
    const bool made = presentation_->create();
    // The new textures hold nothing of the old picture, so what the tracker remembers of it no
    // longer counts.
    tracker_.invalidate();
    redraw_ = true;
    return made;
}

void WindowScreen::start() { last_present_ = SteadyClock::now(); }

bool WindowScreen::update(std::int64_t refresh) {
    const auto looked = SteadyClock::now();
    const ScreenChange change = tracker_.look(machine, blink_phase_on(refresh));
    // Text and graphics differ in size, so the picture's layout in the window changes with the
    // mode.
    if (change.mode_changed) redraw_ = true;
    return presentation_->update(tracker_, change, looked);
}

void WindowScreen::targets_reset() {
    presentation_->targets_reset();
    redraw_ = true;
}

std::string WindowScreen::draw(bool ahead) {
    if ((SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0) {
        // Nothing to see: the window is drawn when it comes back. Paced by
        // the host, the refresh still takes its time.
        redraw_ = true;
        if (host_paced_) keep_present_interval();
        return {};
    }
    const auto start = SteadyClock::now();
    WindowArea area;
    // Asked at each draw, so a resized window gets a new layout without further notice.
    SDL_GetRendererOutputSize(renderer_, &area.window_w, &area.window_h);
    area.graphics = tracker_.graphics();
    area.layout = layout_picture(area.window_w, area.window_h, area.graphics ? graphics_width : text_width,
                                 area.graphics ? graphics_height : text_height, options_.square_pixels,
                                 options_.integer_scale, max_texture_);
    area.whole = redraw_;
    if (std::string error = presentation_->draw(tracker_, area); !error.empty()) return error;
    // redraw_ is left as it was: a whole drawing made ahead is still asked for until something is
    // presented.
    if (ahead) {
        SDL_RenderFlush(renderer_);  // the copy is done now, not when presenting
        drawn_ahead_ = true;
        costs_.ahead.add(SteadyClock::now() - start);
        return {};
    }
    present(start);
    return {};
}

void WindowScreen::keep_present_interval() {
    // With an interval of 10 ms and the last present at 100 ms, a call at 104 sleeps until 110,
    // while one at 115 goes straight on. The next interval counts from the actual time, so
    // lateness is not made up by quicker presents.
    const auto earliest = last_present_ + min_present_interval_;
    if (SteadyClock::now() < earliest) std::this_thread::sleep_until(earliest);
    last_present_ = SteadyClock::now();
}

void WindowScreen::present(SteadyClock::time_point start) {
    // Should the host not wait for its display, do not outrun it.
    if (host_paced_) keep_present_interval();
    SDL_RenderPresent(renderer_);
    redraw_ = false;
    drawn_ahead_ = false;
    // The start was taken before the drawing, so when the host sets the pace this cost includes
    // the wait above.
    costs_.draw.add(SteadyClock::now() - start);
}

std::string WindowScreen::cost_summary() const {
    char text[384];
    std::snprintf(text, sizeof text,
                  "%llu pictures updated: pixels %.4f ms mean (%.4f max), %s; %llu presents %.4f ms mean (%.4f max)",
                  static_cast<unsigned long long>(costs_.convert.count), costs_.convert.mean_ms(),
                  costs_.convert.max_ms(), presentation_->path_summary().c_str(),
                  static_cast<unsigned long long>(costs_.draw.count), costs_.draw.mean_ms(), costs_.draw.max_ms());
    return text;
}

}  // namespace kalvorin::front_ends
