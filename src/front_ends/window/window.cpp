// The window front end.
//
// The emulated VGA refreshes on the real clock at 70.086 Hz (or, with
// --vsync, once per refresh of the host's display), kept by the Pacer. The
// program polls the retrace bit, so the machine asks for time to pass
// (wait_until) and this front end sleeps, handling the window's events
// meanwhile; each time the emulated time enters a new refresh, the screen is
// shown as it then stands (window_screen.h). While the program waits for a
// key nothing but the cursor's blink can change, so the window sleeps until
// the blink turns or an event arrives.
#include "front_ends/window/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "demo/demo.h"
#include "front_ends/run/frame_stats.h"
#include "front_ends/run/pacer.h"
#include "front_ends/run/run_outputs.h"
#include "front_ends/run/script_beside_user.h"
#include "front_ends/window/full_screen.h"
#include "front_ends/window/opening.h"
#include "front_ends/window/screenshot.h"
#include "front_ends/window/window_events.h"
#include "front_ends/window/window_screen.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

class Window final : public FrontEnd, public RunEnding {
public:
    explicit Window(const Options& options)
        : options_(options),
          pacer_(steady_nanoseconds,
                 options.vsync ? EmulatedClock::Pace::host_refresh : EmulatedClock::Pace::real_time),
          outputs_(*this, options.stats),
          script_(options) {}
    ~Window() override { put_back(); }

    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the (hidden) window, its renderer and what draws the picture.
    // Returns an error message, or "".
    std::string open();
    bool no_display() const { return no_display_; }
    const std::string& no_display_reason() const { return no_display_reason_; }
    // Real time never waits for a recording that falls behind.
    Error open_outputs() { return outputs_.open(options_, WhenBehind::grow); }

    // Shows the window with the machine's screen as it stands.
    void show();

    // Types the --keys script's keys that are due (typed beside the user's).
    void type_script_keys() { script_.type_due(); }

    // --- FrontEnd ---
    std::int64_t now() override { return pacer_.now(); }
    void wait_until(std::int64_t deadline) override;
    void poll_input() override;
    void await_key() override;
    void text_screen_waits() override { outputs_.text_screen_waits(machine); }
    void frame_written() override;
    [[noreturn]] void end_program(int code) override { outputs_.end(code); }

    // --- RunEnding ---
    void put_back() override;
    void print_stats() override;

private:
    // Sleeps until `deadline` on the real clock, handling the window's events
    // as they come. With `until_event`, returns once events have been handled.
    void sleep_until(std::int64_t deadline_ns, bool until_event);
    void handle_events();
    void handle(const SDL_Event& event);
    // While the machine is held (the Pause key): runs none of the program
    // and keeps its clock still until the hold ends.
    void hold();

    // The emulated time has entered a refresh that has not been shown yet.
    void check_refresh();
    void show_refresh();
    // Draws the window and presents it (or only draws it, `ahead`).
    void draw(bool ahead = false);
    void toggle_fullscreen();

    const Options& options_;
    Pacer pacer_;
    FrameStats stats_;
    RunOutputs outputs_;
    ScriptBesideUser script_;
    OpenWindow window_;
    std::unique_ptr<FullScreen> full_screen_;
    bool no_display_ = false;
    std::string no_display_reason_;
    std::unique_ptr<WindowScreen> screen_;

    std::int64_t shown_refresh_ = -1;  // the refresh the window shows
    bool stale_ = true;                // the program may have changed the screen since it was last looked at
};

// --- Opening and closing ---------------------------------------------------------------------

std::string Window::open() {
    [[maybe_unused]] const HostLibrarySetup setup;
    Opening opening = open_window(options_);
    window_ = opening.window;
    no_display_ = opening.no_display;
    no_display_reason_ = opening.no_display_reason;
    if (!opening.error.empty()) return opening.error;
    full_screen_ = std::make_unique<FullScreen>(window_.window);
    if (options_.fullscreen) full_screen_->set(true);
    screen_ = std::make_unique<WindowScreen>(options_, window_, !pacer_.real_time());
    return screen_->create() ? std::string() : cannot_draw();
}

void Window::show() {
    pacer_.start();
    stats_.start();
    screen_->start();
    SDL_ShowWindow(window_.window);
    show_refresh();
}

void Window::put_back() {
    if (screen_ != nullptr) screen_->destroy();
    window_.close();
}

void Window::print_stats() {
    std::fprintf(stderr, "kalvorin: %s, %s\n", stats_.run_summary(pacer_.time(), machine.frames_written).c_str(),
                 stats_.presentation_summary().c_str());
    std::fprintf(stderr, "kalvorin: %s; %s (%s; full screen %s)\n", screen_->cost_summary().c_str(),
                 stats_.processor_summary().c_str(), window_.description().c_str(),
                 full_screen_->by_system() ? "by the window manager" : "by the window itself");
}

// --- Time --------------------------------------------------------------------------------------

void Window::wait_until(std::int64_t deadline) {
    stale_ = true;
    if (!pacer_.real_time()) {
        // The refresh ends when the host's display has shown it: the present
        // waits for the host's refresh.
        const std::int64_t refresh = refresh_index(deadline);
        if (refresh > refresh_index(pacer_.time())) {
            pacer_.reach(refresh * dots_per_refresh);
            show_refresh();
            handle_events();
        }
        pacer_.reach(deadline);
        hold();
        return;
    }
    sleep_until(pacer_.real_time_of(deadline), false);
    pacer_.reach(deadline);
    pacer_.now();
    check_refresh();
    hold();
}

void Window::poll_input() {
    stale_ = true;
    handle_events();
    if (pacer_.real_time()) {
        pacer_.now();
        check_refresh();
    }
    hold();
}

void Window::await_key() {
    stats_.no_frame_expected();  // until a key comes
    // read_key is waiting: until a key comes, only the cursor's blink can
    // change the screen. What the program left there is shown at the next
    // refresh; after that the window wakes when the blink turns.
    const bool real_pace = pacer_.real_time();
    const std::int64_t time = real_pace ? pacer_.now() : pacer_.time();
    const std::int64_t wake = stale_ ? (refresh_index(time) + 1) * dots_per_refresh
                                     : (refresh_index(time) / blink_refreshes + 1) * blink_refreshes * dots_per_refresh;

    // On the real clock an emulated time is that real time; in --vsync pace
    // the emulated clock does not follow the real one by itself, and while
    // the program waits for a key it moves as the real clock does.
    const std::int64_t real_start = pacer_.real_dots();
    sleep_until(pacer_.real_time_of(real_pace ? wake : real_start + (wake - time)), true);

    const std::int64_t real = pacer_.real_dots();
    if (real_pace) {
        if (real >= wake) pacer_.reach(wake);
        pacer_.now();
    } else {
        pacer_.reach(time + (real - real_start));
    }
    check_refresh();
    hold();
}

void Window::hold() {
    if (!machine_held()) return;
    pacer_.begin_hold();
    stats_.no_frame_expected();  // meanwhile
    SDL_SetWindowTitle(window_.window, "Kalvorin (paused)");
    while (machine_held()) {
        // The VGA still refreshes and shows its memory as it stands (a frame
        // written just before the hold included): the text cursor blinks on
        // the real clock.
        shown_refresh_ = refresh_index(pacer_.shown_time());
        if (screen_->update(shown_refresh_) || screen_->needs_redraw() || screen_->drawn_ahead()) draw();
        sleep_until(pacer_.next_blink_turn(), true);
    }
    pacer_.end_hold();
    SDL_SetWindowTitle(window_.window, "Kalvorin");
}

void Window::sleep_until(std::int64_t deadline_ns, bool until_event) {
    SDL_Event event;
    while (wait_for_event_until(pacer_, deadline_ns, event)) {
        handle(event);
        handle_events();
        if (until_event) return;
    }
}

// --- Events --------------------------------------------------------------------------------------

void Window::handle_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    if (screen_->needs_redraw() && shown_refresh_ >= 0) draw();
}

void Window::handle(const SDL_Event& event) {
    switch (take_event(event)) {
    case WindowAction::none: break;
    case WindowAction::redraw: screen_->redraw(); break;
    case WindowAction::toggle_fullscreen: toggle_fullscreen(); break;
    case WindowAction::screenshot: take_screenshot(screen_->shown()); break;
    case WindowAction::targets_reset: screen_->targets_reset(); break;
    case WindowAction::device_reset:
        if (!screen_->recreate()) outputs_.fail(std::string("the window's textures were lost: ") + SDL_GetError());
        break;
    }
}

void Window::toggle_fullscreen() {
    full_screen_->toggle();
    screen_->redraw();
}

// --- The screen ------------------------------------------------------------------------------------

void Window::check_refresh() {
    if (refresh_index(pacer_.time()) != shown_refresh_) show_refresh();
}

void Window::show_refresh() {
    shown_refresh_ = refresh_index(pacer_.time());
    stale_ = false;
    const bool changed = screen_->update(shown_refresh_);
    // Paced by the host, every refresh is presented; otherwise only a
    // changed picture (or a window that needs drawing).
    if (changed || screen_->needs_redraw() || !pacer_.real_time())
        draw();
    else if (screen_->drawn_ahead())
        screen_->present_drawn();
    if (options_.stats)
        stats_.refresh_shown(shown_refresh_, machine.video_mode == mode_graphics, machine.frames_written);
}

void Window::draw(bool ahead) {
    if (const std::string error = screen_->draw(ahead); !error.empty()) outputs_.fail(error);
}

void Window::frame_written() {
    // Where the presentation draws a frame as soon as the program has written
    // it (in the retrace, about 1.2 ms before the refresh that shows it), the
    // refresh has only to present it. That refresh still looks at the screen
    // first and draws again what changed meanwhile.
    if (screen_->draws_ahead() && pacer_.real_time() && machine.video_mode == mode_graphics &&
        (screen_->update(shown_refresh_) || screen_->needs_redraw()))
        draw(true);
    outputs_.frame_written(machine.frames_written - 1, pacer_.time(), machine);
    type_script_keys();
}

}  // namespace

int run_window(const Options& options, NoDisplayFallback no_display) {
    Window window(options);
    if (const std::string error = window.open(); !error.empty()) {
        if (window.no_display() && no_display != nullptr) return no_display(options, window.no_display_reason());
        std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
        return 1;
    }
    if (const Error error = window.open_outputs()) {
        std::fprintf(stderr, "kalvorin: %s\n", error.message().c_str());
        return 1;
    }
    power_on(window, options.heap_bytes);
    window.type_script_keys();
    window.show();
    kalvorin::run_demo();
    window.end_program(0);
}

}  // namespace kalvorin::front_ends
