// The study mode in the window.
//
// The window is opened first, hidden, only to learn whether a display is
// there: where none is, the fallback runs in its place with nothing written
// yet. The run is then recorded on the virtual clock (study_recording.h), its
// outputs written and completed as the headless run writes them; one that
// fails ends it there, the window never shown. Only then is the window shown,
// on the view of the place the player stands at (study_player.h), drawn at
// the window's size (window_rgb_picture.h).
//
// A view is drawn only when something changed: a command, the pointer, the
// window's size, or while playing the frame moving on. Paused, the window
// sleeps in SDL_WaitEvent; playing, until the player's next refresh is due.
#include "front_ends/window/window_study.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front_ends/run/run_stats.h"
#include "front_ends/study/study_player.h"
#include "front_ends/study/study_recording.h"
#include "front_ends/window/full_screen.h"
#include "front_ends/window/opening.h"
#include "front_ends/window/window_rgb_picture.h"
#include "front_ends/window/window_events.h"

namespace kalvorin::front_ends {

std::string study_key_name(std::int32_t key, std::uint16_t modifiers) {
    if ((modifiers & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) != 0) return {};
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    if (key == SDLK_TAB) return shift ? "Shift+Tab" : "Tab";
    static constexpr std::pair<SDL_Keycode, const char*> named[] = {
        {SDLK_RIGHT, "Right"},   {SDLK_LEFT, "Left"},   {SDLK_UP, "Up"},      {SDLK_DOWN, "Down"},
        {SDLK_PAGEDOWN, "PgDn"}, {SDLK_PAGEUP, "PgUp"}, {SDLK_HOME, "Home"},  {SDLK_END, "End"},
        {SDLK_ESCAPE, "Esc"},    {SDLK_KP_PLUS, "+"},   {SDLK_KP_MINUS, "-"},
    };
    for (std::size_t i = 0; i < std::size(named); ++i)
        if (named[i].first == key) return std::string(shift && i < 4 ? "Shift+" : "") + named[i].second;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return std::string(1, static_cast<char>('1' + (key - SDLK_KP_1)));
    if (key < ' ' || key > '~') return {};
    // What the key types: with Shift, on a US keyboard's layout.
    char typed = static_cast<char>(key);
    if (shift && typed == '=') typed = '+';
    if (shift && typed == '/') typed = '?';
    if (shift && typed == '[') typed = '{';
    if (shift && typed == ']') typed = '}';
    // A letter with Shift by that name (Shift+J: the frame before where a face flips).
    if (shift && std::isalpha(static_cast<unsigned char>(typed)) != 0)
        return "Shift+" + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(typed))));
    const bool same_shifted = typed == ' ' || typed == '+' || typed == '?' || typed == '{' || typed == '}';
    if (shift && !same_shifted) return {};
    return std::string(1, typed);
}

namespace {

using Clock = std::chrono::steady_clock;

class WindowStudy {
public:
    WindowStudy(const Options& options, const OpenWindow& window, const Timeline& timeline)
        : options_(options),
          window_(window),
          player_(timeline, {steady_nanoseconds, processor_nanoseconds}),
          picture_(window),
          full_screen_(window.window) {
        player_.start(options.study);  // record_study_run has checked it
        if (options_.fullscreen) full_screen_.set(true);
    }

    // Shows the window and runs until the study is left; returns the exit
    // code (1 with error() when the window cannot draw).
    int run();
    const std::string& error() const { return error_; }

    // --stats: the lines to write once the window is closed.
    std::vector<std::string> stats_lines() const;

private:
    void handle_waiting();
    void handle(const SDL_Event& event);
    void key(const SDL_KeyboardEvent& event);
    // The pointer (in the window's points) over the view.
    void follow_pointer(StudyPointer how);
    void draw();

    const Options& options_;
    const OpenWindow& window_;
    StudyPlayer player_;
    WindowRgbPicture picture_;
    FullScreen full_screen_;
    StudyView view_;                     // the view shown
    std::optional<std::string> copied_;  // what `c` copied, shown until the next command
    std::optional<StudyPoint> pointer_;  // in the window's points, while over it
    std::string title_;
    bool leaving_ = false;
    bool view_stale_ = true;  // a view must be drawn
    // The pointer changed the settings: drawn at once paused, at the next
    // refresh playing.
    bool pointer_stale_ = false;
    bool present_stale_ = false;  // the window must be presented again (exposed)
    bool size_stale_ = true;      // the window may have changed size since size_ was taken
    PixelRect size_{};            // the size of view to draw
    std::string error_;

    Cost view_cost_;                        // draw_study_view, and the copied panel
    Cost play_view_cost_, play_show_cost_;  // per view drawn while playing
};

int WindowStudy::run() {
    SDL_ShowWindow(window_.window);
    while (!leaving_ && error_.empty()) {
        if (view_stale_ || (pointer_stale_ && !player_.playing())) {
            draw();
        } else if (present_stale_) {
            if (std::string e = picture_.show_again(); !e.empty()) error_ = e;
            present_stale_ = false;
        }
        if (leaving_ || !error_.empty()) break;
        SDL_Event event;
        if (player_.playing()) {
            // Until the next refresh, or an event before it.
            if (wait_for_event_until(player_.pacer(), player_.next_tick_at(), event)) {
                handle(event);
                handle_waiting();
            } else if (player_.tick() || pointer_stale_) {
                view_stale_ = true;
            }
        } else if (SDL_WaitEvent(&event) == 0) {
            error_ = std::string("the window's events cannot be read: ") + SDL_GetError();
        } else {
            handle(event);
            handle_waiting();
        }
    }
    return error_.empty() ? 0 : 1;
}

// --- Events --------------------------------------------------------------------------------------

void WindowStudy::handle_waiting() {
    SDL_Event event;
    while (!leaving_ && SDL_PollEvent(&event) != 0) handle(event);
}

void WindowStudy::handle(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: leaving_ = true; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: leaving_ = true; break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: view_stale_ = size_stale_ = true; break;
        case SDL_WINDOWEVENT_EXPOSED: present_stale_ = size_stale_ = true; break;
        case SDL_WINDOWEVENT_LEAVE:
            pointer_.reset();
            if (player_.point(view_, {}, StudyPointer::leaves)) pointer_stale_ = true;
            break;
        default: break;
        }
        break;
    case SDL_KEYDOWN: key(event.key); break;
    case SDL_MOUSEMOTION: {
        // Where the pointer is found first (the window shown or entered under
        // it), it has not moved yet: the pixel studied stays --pixel's.
        const bool moved = pointer_.has_value();
        pointer_ = StudyPoint{event.motion.x, event.motion.y};
        follow_pointer(moved ? StudyPointer::moves : StudyPointer::rests);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // A click: on the curves, their frame; on the picture, it pins the
        // pixel under it, or unpins the pixel pinned.
        if (event.button.button == SDL_BUTTON_LEFT) {
            pointer_ = StudyPoint{event.button.x, event.button.y};
            follow_pointer(StudyPointer::presses);
        }
        break;
    case SDL_RENDER_TARGETS_RESET: view_stale_ = true; break;
    case SDL_RENDER_DEVICE_RESET:
        picture_.destroy();
        view_stale_ = size_stale_ = true;
        break;
    default: break;
    }
}

void WindowStudy::key(const SDL_KeyboardEvent& event) {
    const SDL_Keycode sym = event.keysym.sym;
    if ((sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (event.keysym.mod & KMOD_ALT) != 0) {
        if (event.repeat == 0) {
            full_screen_.toggle();
            view_stale_ = size_stale_ = true;
        }
        return;
    }
    const std::optional<StudyKeyCommand> given = study_command_named(study_key_name(sym, event.keysym.mod));
    if (!given || (event.repeat != 0 && !study_command_repeats(given->command))) return;
    if (given->command == StudyCommand::copy_text && (view_stale_ || pointer_stale_)) draw();  // the text of what shows
    const StudyRequest request = player_.apply(*given);
    if (request == StudyRequest::leave) leaving_ = true;
    if (request == StudyRequest::copy_text) {
        SDL_SetClipboardText(view_.text.c_str());
        copied_ = view_.text;
    } else {
        copied_.reset();
    }
    view_stale_ = true;
}

void WindowStudy::follow_pointer(StudyPointer how) {
    if (!pointer_ || view_.pixels.empty()) return;
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_.window, &window_w, &window_h);
    SDL_GetRendererOutputSize(window_.renderer, &out_w, &out_h);
    const StudyPoint at = window_to_view(pointer_->x, pointer_->y, PixelRect{0, 0, window_w, window_h},
                                         PixelRect{0, 0, out_w, out_h}, picture_.placed(), view_.width, view_.height);
    if (player_.point(view_, at, how)) pointer_stale_ = true;
}

// --- The view --------------------------------------------------------------------------------------

void WindowStudy::draw() {
    // The size is asked of SDL (and of the X server) only when something
    // happened to the window, not at every frame played.
    if (size_stale_) {
        size_ = picture_.size(study_view_min_width, study_view_min_height);
        size_stale_ = false;
    }
    const auto start = Clock::now();
    view_ = player_.view(size_.w, size_.h, {true, true, options_.square_pixels, options_.integer_scale});
    if (copied_) draw_study_notice(view_, "copied to the clipboard:", *copied_);
    const auto drawn = Clock::now();
    view_cost_.add(drawn - start);
    if (std::string e = picture_.show(view_.pixels.data(), view_.width, view_.height); !e.empty()) error_ = e;
    if (player_.playing()) {
        play_view_cost_.add(drawn - start);
        play_show_cost_.add(Clock::now() - drawn);
    }
    view_stale_ = pointer_stale_ = present_stale_ = false;
    if (const std::string status = player_.status_line(); status != title_) {
        title_ = status;
        SDL_SetWindowTitle(window_.window,
                           ((player_.chapter() ? "Kalvorin lesson: " : "Kalvorin study: ") + title_).c_str());
    }
    // The palette's grid may have come or gone under a still pointer: the
    // colour it points at now is lit next. (The pixel studied stays until
    // the pointer moves.)
    follow_pointer(StudyPointer::rests);
}

std::vector<std::string> WindowStudy::stats_lines() const {
    char costs[512];
    std::snprintf(costs, sizeof costs,
                  "study: %llu views drawn at %dx%d: the view %.3f ms mean (%.3f max), handed to SDL %.3f ms mean, "
                  "drawn and presented %.3f ms mean (%.3f max); while playing, %llu views: %.3f ms + %.3f ms "
                  "mean each (%s)",
                  static_cast<unsigned long long>(view_cost_.count), size_.w, size_.h, view_cost_.mean_ms(),
                  view_cost_.max_ms(), picture_.upload.mean_ms(), picture_.present.mean_ms(), picture_.present.max_ms(),
                  static_cast<unsigned long long>(play_view_cost_.count), play_view_cost_.mean_ms(),
                  play_show_cost_.mean_ms(), window_.description().c_str());
    std::vector<std::string> lines = player_.stats_lines();
    lines.insert(lines.begin() + 1, costs);
    return lines;
}

}  // namespace

int run_window_study(const Options& options, NoDisplayFallback no_display) {
    const StudyOptions& study = options.study;
    if (study.step && study.frame == study_title) return say_study_error(2, "--step: the title has no replay");

    OpenWindow window;
    {
        [[maybe_unused]] const HostLibrarySetup setup;
        Opening opening = open_window(options);
        window = opening.window;
        if (!opening.error.empty()) {
            window.close();
            if (opening.no_display && no_display != nullptr) return no_display(options, opening.no_display_reason);
            return say_study_error(1, opening.error);
        }
    }

    // The run, recorded with its outputs, before the window shows.
    StudyRecording recording = record_study_run(options);
    if (recording.code != 0) {
        window.close();
        return recording.code;
    }

    int code = 0;
    std::string error;
    std::vector<std::string> stats;
    {
        WindowStudy shown(options, window, recording.timeline);
        code = shown.run();
        error = shown.error();
        if (options.stats) stats = shown.stats_lines();
    }
    window.close();
    if (!error.empty()) say_study_error(1, error);
    for (const std::string& line : stats) std::fprintf(stderr, "kalvorin: %s\n", line.c_str());
    return code;
}

}  // namespace kalvorin::front_ends
