// The study mode in the window.
//
// The window is opened first, hidden, only to learn whether a display is
// there: where none is, the fallback runs in its place with nothing written
// yet. The run is then recorded on the virtual clock (study_recording.h), its
// outputs written and completed as the headless run writes them; one that
// fails ends it there, the window never shown. Only then is the window shown,
// on the view of the place the controls stand at (study_controls.h), drawn at
// the window's size (study_picture.h).
//
// A view is drawn only when something changed: a command, the pointer, the
// window's size, or while playing the frame moving on. Paused, the window
// sleeps in SDL_WaitEvent. Playing, it wakes once per emulated VGA refresh on
// the real clock (the Pacer, 70.086 Hz) and advances the controls by that
// refresh's dots; a late wake-up advances by every refresh passed, those
// beyond the first counted as missed.
#include "front_ends/window/window_study.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "front_ends/run/pacer.h"
#include "front_ends/study/study_canvas.h"
#include "front_ends/study/study_recording.h"
#include "front_ends/study/study_controls.h"
#include "front_ends/study/study_status.h"
#include "front_ends/study/study_view.h"
#include "front_ends/window/full_screen.h"
#include "front_ends/window/opening.h"
#include "front_ends/window/study_picture.h"
#include "front_ends/window/study_play_stats.h"
#include "front_ends/window/study_window_keys.h"
#include "front_ends/window/window_events.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

using Clock = std::chrono::steady_clock;

// The command line's overlays, pixel and replay step, set by the controls'
// own commands.
void start_from(StudyControls& controls, const Timeline& timeline, const StudyOptions& study) {
    static constexpr std::pair<unsigned, StudyCommand> toggles[] = {
        {overlay_faces, StudyCommand::toggle_faces},     {overlay_order, StudyCommand::toggle_order},
        {overlay_corners, StudyCommand::toggle_corners}, {overlay_sort, StudyCommand::toggle_sort},
        {overlay_palette, StudyCommand::toggle_palette}, {overlay_pixel, StudyCommand::toggle_pixel},
        {overlay_numbers, StudyCommand::toggle_numbers},
    };
    for (const auto& [overlay, command] : toggles)
        if ((study.overlays & overlay) != 0) controls.apply(command);
    if (study.pixel) controls.point_at_pixel(*study.pixel);
    if (study.step && controls.position() != title_position) {
        // From the last step (the frame) back to the one asked for.
        for (int at = static_cast<int>(replay_step_count(timeline, controls.position())) - 1; at > *study.step; --at)
            controls.apply(StudyCommand::replay_back);
    }
}

// What `c` copied, shown over the view until the next command: its lines
// (as many as fit) on a dark ground in the middle of the view, headed by
// what happened to them.
void draw_copied_panel(StudyView& view, const std::string& text) {
    const int scale = study_text_scale(view.width, view.height);
    const int line = StudyCanvas::text_height(scale), pad = 6 * scale;
    std::vector<std::string> lines{"copied to the clipboard:"};
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    const std::size_t fit = static_cast<std::size_t>(std::max(1, (view.height - 2 * pad) / line));
    if (lines.size() > fit) {
        lines.resize(fit);
        lines.back() = "...";
    }
    int w = 0;
    for (const std::string& l : lines) w = std::max(w, StudyCanvas::text_width(l, scale));
    w = std::min(w + 2 * pad, view.width);
    const int h = std::min(static_cast<int>(lines.size()) * line + 2 * pad, view.height);
    StudyCanvas panel(w, h, 0xFF182030);
    const int edge = scale;
    for (const PixelRect& side : {PixelRect{0, 0, w, edge}, PixelRect{0, h - edge, w, edge}, PixelRect{0, 0, edge, h},
                                  PixelRect{w - edge, 0, edge, h}})
        panel.fill(side, 0xFFFFD060);
    for (std::size_t i = 0; i < lines.size(); ++i)
        panel.text(pad, pad + static_cast<int>(i) * line, lines[i], i == 0 ? 0xFFFFD060 : 0xFFFFFFFF, scale);
    const int x0 = (view.width - w) / 2, y0 = (view.height - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(panel.pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                    view.pixels.data() + static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(view.width) +
                        static_cast<std::size_t>(x0));
}

std::int64_t processor_ns() { return static_cast<std::int64_t>(std::clock()) * (1'000'000'000 / CLOCKS_PER_SEC); }

class WindowStudy {
public:
    WindowStudy(const Options& options, const OpenWindow& window, const Timeline& timeline);

    // Shows the window and runs until the study is left; returns the exit
    // code (1 with error() when the window cannot draw).
    int run();
    const std::string& error() const { return error_; }

    // --stats: the lines to write once the window is closed.
    std::vector<std::string> stats_lines() const;

private:
    void wait_for_event();
    void wait_for_tick();
    // Sleeps until the real clock reads `deadline_ns`, or an event came
    // (every event waiting is handled).
    void sleep_until(std::int64_t deadline_ns);
    void handle_waiting();
    void handle(const SDL_Event& event);
    void key(const SDL_KeyboardEvent& event);
    void command(StudyKeyCommand command);
    // The pointer over the view: the palette colour under it lit, and where
    // it `moved`, the pixel overlay's point under it.
    void follow_pointer(bool moved);
    void tick();
    void draw();
    void play_started();
    void play_stopped();

    const Options& options_;
    const OpenWindow& window_;
    const Timeline& timeline_;
    StudyControls controls_;
    StudyPicture picture_;
    FullScreen full_screen_;
    Pacer pacer_;
    StudyPlayStats play_;
    StudyView view_;                     // the view shown
    std::optional<std::string> copied_;  // what `c` copied, shown until the next command
    std::optional<StudyPoint> pointer_;  // in the window's points, while over it
    std::string title_;
    bool leaving_ = false;
    bool view_stale_ = true;  // a view must be drawn
    // The pointer changed the settings: drawn at once paused, at the next
    // refresh playing.
    bool pointer_stale_ = false;
    bool present_stale_ = false;       // the window must be presented again (exposed)
    bool size_stale_ = true;           // the window may have changed size since size_ was taken
    PixelRect size_{};                 // the size of view to draw
    std::int64_t ticked_refresh_ = 0;  // the refreshes since playing started that were ticked
    std::string error_;

    Cost view_cost_;  // draw_study_view, and the copied panel
    PixelRect drawn_size_{};
    std::int64_t play_cpu_ns_ = 0, play_wall_ns_ = 0;  // processor and real time while playing
    std::int64_t play_cpu_from_ = 0, play_wall_from_ = 0;
    Cost play_view_cost_, play_show_cost_;  // per view drawn while playing
};

WindowStudy::WindowStudy(const Options& options, const OpenWindow& window, const Timeline& timeline)
    : options_(options),
      window_(window),
      timeline_(timeline),
      controls_(timeline, options.study.frame),
      picture_(window),
      full_screen_(window.window) {
    start_from(controls_, timeline_, options_.study);
    if (options_.fullscreen) full_screen_.set(true);
}

int WindowStudy::run() {
    SDL_ShowWindow(window_.window);
    while (!leaving_ && error_.empty()) {
        if (view_stale_ || (pointer_stale_ && !controls_.playing())) {
            draw();
        } else if (present_stale_) {
            if (std::string e = picture_.show_again(); !e.empty()) error_ = e;
            present_stale_ = false;
        }
        if (leaving_ || !error_.empty()) break;
        if (controls_.playing())
            wait_for_tick();
        else
            wait_for_event();
    }
    if (controls_.playing()) play_stopped();
    return error_.empty() ? 0 : 1;
}

// --- Time ----------------------------------------------------------------------------------------

void WindowStudy::wait_for_event() {
    SDL_Event event;
    if (SDL_WaitEvent(&event) == 0) {
        error_ = std::string("the window's events cannot be read: ") + SDL_GetError();
        return;
    }
    handle(event);
    handle_waiting();
}

void WindowStudy::wait_for_tick() {
    const std::int64_t deadline = pacer_.real_time_of((ticked_refresh_ + 1) * dots_per_refresh);
    sleep_until(deadline);
    if (controls_.playing() && pacer_.real_now() >= deadline) tick();
}

void WindowStudy::sleep_until(std::int64_t deadline_ns) {
    SDL_Event event;
    if (!wait_for_event_until(pacer_, deadline_ns, event)) return;
    handle(event);
    handle_waiting();
}

void WindowStudy::tick() {
    const std::int64_t refresh = refresh_index(pacer_.real_dots());
    const std::int64_t passed = refresh - ticked_refresh_;
    if (passed <= 0) return;
    ticked_refresh_ = refresh;
    const TimelinePosition before = controls_.position();
    controls_.advance(passed * dots_per_refresh);
    const bool moved = controls_.position() != before;
    play_.ticked(passed, moved);
    if (!controls_.playing()) play_stopped();  // the last frame
    if (moved || !controls_.playing() || pointer_stale_) view_stale_ = true;
}

void WindowStudy::play_started() {
    pacer_.start();
    ticked_refresh_ = 0;
    play_.frame_starts();
    play_cpu_from_ = processor_ns();
    play_wall_from_ = pacer_.real_now();
}

void WindowStudy::play_stopped() {
    play_.cut_short();
    play_cpu_ns_ += processor_ns() - play_cpu_from_;
    play_wall_ns_ += pacer_.real_now() - play_wall_from_;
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
            if (controls_.settings().lit) {
                controls_.point_at_colour(std::nullopt);
                pointer_stale_ = true;
            }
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
        follow_pointer(moved);
        break;
    }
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
    if (const auto found = study_key_command(sym, event.keysym.mod, event.repeat != 0)) command(*found);
}

void WindowStudy::command(StudyKeyCommand given) {
    const TimelinePosition position = controls_.position();
    const bool playing = controls_.playing();
    const StudySpeed speed = controls_.speed();
    if (given.command == StudyCommand::copy_text && (view_stale_ || pointer_stale_)) draw();  // the text of what shows
    const StudyRequest request = controls_.apply(given.command, given.digit);
    if (request == StudyRequest::leave) {
        leaving_ = true;
        return;
    }
    if (request == StudyRequest::copy_text) {
        SDL_SetClipboardText(view_.text.c_str());
        copied_ = view_.text;
    } else {
        copied_.reset();
    }
    view_stale_ = true;
    const bool now_playing = controls_.playing();
    const StudySpeed now_speed = controls_.speed();
    const bool changed = controls_.position() != position || now_speed.numerator != speed.numerator ||
                         now_speed.denominator != speed.denominator;
    if (playing && (!now_playing || changed)) play_stopped();
    if (now_playing && (!playing || changed)) play_started();
}

void WindowStudy::follow_pointer(bool moved) {
    if (!pointer_ || view_.pixels.empty()) return;
    int window_w = 0, window_h = 0, out_w = 0, out_h = 0;
    SDL_GetWindowSize(window_.window, &window_w, &window_h);
    SDL_GetRendererOutputSize(window_.renderer, &out_w, &out_h);
    const StudyPoint at = window_to_view(pointer_->x, pointer_->y, PixelRect{0, 0, window_w, window_h},
                                         PixelRect{0, 0, out_w, out_h}, picture_.placed(), view_.width, view_.height);
    const StudySettings before = controls_.settings();
    if (moved && (before.overlays & overlay_pixel) != 0)
        if (const std::optional<StudyPoint> pixel = frame_point_at(view_, at.x, at.y)) controls_.point_at_pixel(*pixel);
    controls_.point_at_colour(palette_colour_at(view_, at.x, at.y));
    const StudySettings& after = controls_.settings();
    if (after.pixel.x != before.pixel.x || after.pixel.y != before.pixel.y || after.lit != before.lit)
        pointer_stale_ = true;
}

// --- The view --------------------------------------------------------------------------------------

void WindowStudy::draw() {
    // The size is asked of SDL (and of the X server) only when something
    // happened to the window, not at every frame played.
    if (size_stale_) {
        size_ = picture_.size(study_view_min_width, study_view_min_height);
        size_stale_ = false;
    }
    const PixelRect size = size_;
    StudySettings settings = controls_.settings();
    settings.status = study_status_line(timeline_, controls_);
    settings.square_pixels = options_.square_pixels;
    settings.integer_scale = options_.integer_scale;
    const auto start = Clock::now();
    view_ = draw_study_view(timeline_, controls_.position(), settings, size.w, size.h);
    if (copied_) draw_copied_panel(view_, *copied_);
    const auto drawn = Clock::now();
    view_cost_.add(drawn - start);
    drawn_size_ = size;
    if (std::string e = picture_.show(view_.pixels.data(), view_.width, view_.height); !e.empty()) error_ = e;
    if (controls_.playing()) {
        play_view_cost_.add(drawn - start);
        play_show_cost_.add(Clock::now() - drawn);
    }
    view_stale_ = pointer_stale_ = present_stale_ = false;
    if (settings.status != title_) {
        title_ = settings.status;
        SDL_SetWindowTitle(window_.window, ("Kalvorin study: " + title_).c_str());
    }
    // The palette's grid may have come or gone under a still pointer: the
    // colour it points at now is lit next. (The pixel studied stays until
    // the pointer moves.)
    follow_pointer(false);
}

std::vector<std::string> WindowStudy::stats_lines() const {
    char costs[512];
    const double wall_s = static_cast<double>(play_wall_ns_) / 1e9;
    const double cpu_share = play_wall_ns_ > 0 ? 100.0 * static_cast<double>(play_cpu_ns_) / play_wall_ns_ : 0.0;
    std::snprintf(costs, sizeof costs,
                  "study: %llu views drawn at %dx%d: the view %.3f ms mean (%.3f max), handed to SDL %.3f ms mean, "
                  "drawn and presented %.3f ms mean (%.3f max); while playing, %llu views: %.3f ms + %.3f ms "
                  "mean each, processor %.1f%% of %.2f s (%s)",
                  static_cast<unsigned long long>(view_cost_.count), drawn_size_.w, drawn_size_.h, view_cost_.mean_ms(),
                  view_cost_.max_ms(), picture_.upload.mean_ms(), picture_.present.mean_ms(), picture_.present.max_ms(),
                  static_cast<unsigned long long>(play_view_cost_.count), play_view_cost_.mean_ms(),
                  play_show_cost_.mean_ms(), cpu_share, wall_s, window_.description().c_str());
    return {"study: " + play_.summary(), costs};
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
    const Timeline& timeline = recording.timeline;

    int code = 0;
    std::string error;
    std::vector<std::string> stats;
    {
        WindowStudy shown(options, window, timeline);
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
