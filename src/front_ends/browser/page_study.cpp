// The study mode in the page: the run's timeline recorded in the
// WebAssembly on the virtual clock, as every study run records it, and the
// view of any place on it drawn for the canvas at its device-pixel size.
//
// The page makes the study in a WebAssembly instance of its own (the
// machine is one global): kalvorin_study_record runs the program to its end
// on the recording front end, which never sleeps, so asyncify never
// suspends it; the program's end leaves through the page's `ended`, which
// throws out of the run, and kalvorin_study_open then takes the timeline
// from the front end, which is kept in static storage for that. (The stack
// the run stood on when it ended, a few hundred bytes, stays taken: the
// instance is made afresh each time the study opens.)
//
// While the view plays, the page ticks it on each animation frame: the
// shared pacer follows performance.now() as the live run's does, and every
// refresh passed moves the controls on by a refresh's dots.
#include <algorithm>
#include <cmath>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/browser/page_imports.h"
#include "front_ends/browser/page_interface.h"
#include "front_ends/command_line/options.h"
#include "front_ends/run/pacer.h"
#include "front_ends/command_line/script.h"
#include "front_ends/command_line/study_keys.h"
#include "front_ends/command_line/study_options.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/study_controls.h"
#include "front_ends/study/study_status.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The recording run in the page: its way out is the page's `ended`.
class PageTimelineRun final : public TimelineFrontEnd {
public:
    using TimelineFrontEnd::TimelineFrontEnd;

private:
    [[noreturn]] void leave(int code) override {
        page_ended(code);
        std::abort();  // page_ended does not return
    }
};

// A refresh's dots: the time one tick moves the controls on.
constexpr std::int64_t tick_dots = dots_per_refresh;
// The most refreshes one animation frame ticks: after a longer stall (a
// hidden tab) the view carries on from where it stood.
constexpr int max_ticks = 4;
// How long a frame stayed shown while playing (page_interface.h).
constexpr int stay_buckets = page_study_stay_buckets;

struct PageStudy {
    std::vector<ScriptItem> script;
    std::optional<PageTimelineRun> recording;  // until the timeline is taken from it
    Timeline timeline;
    std::optional<StudyControls> controls;
    StudyView view;
    std::string status;
    Pacer pacer{page_nanoseconds};
    std::int64_t next_tick = 0;  // the emulated time of the next refresh to tick
    std::uint32_t stay = 0;      // the refreshes the frame shown has stayed, while playing
    // The page's counters: refreshes ticked, frames shown while playing and
    // how many refreshes each stayed.
    std::uint32_t ticks = 0;
    std::uint32_t frames_played = 0;
    std::array<std::uint32_t, stay_buckets> stays{};
};
PageStudy study;

// The buffer the page writes a key's name or its settings into.
char study_input[page_study_input_bytes];

// What kalvorin_study_state gives the page.
std::int32_t study_state[16];
std::int32_t view_info[14];

// The command that turns each overlay on and off.
struct OverlayToggle {
    StudyOverlay overlay;
    StudyCommand command;
};
constexpr OverlayToggle overlay_toggles[] = {
    {overlay_faces, StudyCommand::toggle_faces},     {overlay_order, StudyCommand::toggle_order},
    {overlay_corners, StudyCommand::toggle_corners}, {overlay_sort, StudyCommand::toggle_sort},
    {overlay_palette, StudyCommand::toggle_palette}, {overlay_pixel, StudyCommand::toggle_pixel},
    {overlay_numbers, StudyCommand::toggle_numbers},
};

// A study key's command by its name in study_keys ("Space", "Shift+Left",
// "1-8").
std::optional<StudyCommand> command_named(std::string_view name) {
    for (const StudyKey& key : study_keys)
        if (name == key.keys) return key.command;
    return std::nullopt;
}

// The settings of the page's address ("frame=412&overlay=faces,order&step=3&
// pixel=10,20"), read as the command line's study options are
// (parse_page_study_settings) and checked against the timeline: the error's
// line, empty when they are good (and then carried out).
std::string apply_settings(std::string_view text) {
    const Result<StudyOptions> read = parse_page_study_settings(text);
    if (!read) return read.error().message();
    const StudyOptions& options = *read;
    const Timeline& t = study.timeline;
    if (!t.holds(options.frame))
        return options.frame == study_title ? "the run has no title screen"
                                            : "frame " + std::to_string(options.frame) + ": the run's frames are 0-" +
                                                  std::to_string(t.frame_count() - 1);
    if (options.step) {
        if (options.frame == study_title) return "step: the title has no replay";
        const std::size_t steps = replay_step_count(t, options.frame);
        if (static_cast<std::size_t>(*options.step) >= steps)
            return "step " + std::to_string(*options.step) + ": frame " + std::to_string(options.frame) +
                   "'s replay has steps 0-" + std::to_string(steps - 1);
    }
    StudyControls& c = *study.controls;
    c.jump(options.frame);
    for (const OverlayToggle& o : overlay_toggles)
        if (((c.settings().overlays ^ options.overlays) & o.overlay) != 0) c.apply(o.command);
    if (options.pixel) c.point_at_pixel(*options.pixel);
    if (options.step) {
        // The replay's last step, then back to the one asked for.
        const unsigned overlays = c.settings().overlays;
        c.apply(StudyCommand::replay_forward);
        const int last = static_cast<int>(replay_step_count(t, options.frame)) - 1;
        for (int s = last; s > *options.step; --s) c.apply(StudyCommand::replay_back);
        if ((overlays & overlay_sort) == 0 && (options.overlays & overlay_sort) == 0)
            c.apply(StudyCommand::toggle_sort);
    }
    return {};
}

}  // namespace

}  // namespace kalvorin::front_ends

using kalvorin::front_ends::study;

// Records the timeline of the default key script's run with `heap_bytes` of
// conventional memory. Never returns: the program's end throws out of it
// (the page's `ended`), after which kalvorin_study_open takes the timeline.
KALVORIN_PAGE_EXPORT(kalvorin_study_record) void kalvorin_study_record(std::uint32_t heap_bytes) {
    using namespace kalvorin::front_ends;
    study.script = *parse_script(default_key_script);
    study.recording.emplace(study.script);
    study.recording->run(heap_bytes);
}

// Takes the recorded timeline and opens the study at frame 0; returns the
// run's exit code.
KALVORIN_PAGE_EXPORT(kalvorin_study_open) int kalvorin_study_open() {
    using namespace kalvorin::front_ends;
    study.timeline = study.recording->recorder().take();
    study.recording.reset();
    machine.front_end = &finished_run;
    prepare_redraws();
    study.controls.emplace(study.timeline, 0);
    return study.timeline.exit_code;
}

KALVORIN_PAGE_EXPORT(kalvorin_study_input) char* kalvorin_study_input() { return kalvorin::front_ends::study_input; }

// The study key named by the `length` bytes at kalvorin_study_input, as
// study_keys names it ("Space", "Shift+Left", "1-8" with its digit): carried
// out. Returns what it asks of the page: -1 no such key, 0 nothing more, 1
// copy the view's text, 2 leave.
KALVORIN_PAGE_EXPORT(kalvorin_study_key) int kalvorin_study_key(std::uint32_t length, int digit) {
    using namespace kalvorin::front_ends;
    if (length > sizeof study_input) return -1;
    const std::optional<StudyCommand> command = command_named(std::string_view(study_input, length));
    if (!command) return -1;
    const bool was_playing = study.controls->playing();
    const StudyRequest request = study.controls->apply(*command, digit);
    if (!was_playing && study.controls->playing()) {
        // Playing from now: the first tick is a refresh away.
        study.pacer.start();
        study.next_tick = tick_dots;
        study.stay = 0;
    }
    return request == StudyRequest::copy_text ? 1 : request == StudyRequest::leave ? 2 : 0;
}

// The settings of the page's address, `length` bytes at kalvorin_study_input:
// 0 when they are good (and the view shows them), else the line that refuses
// them (NUL-terminated), and nothing is changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_settings) const char* kalvorin_study_settings(std::uint32_t length) {
    using namespace kalvorin::front_ends;
    if (length > sizeof study_input) {
        study.status = "the settings are too long";
        return study.status.c_str();
    }
    const StudyControls kept = *study.controls;
    study.status = apply_settings(std::string_view(study_input, length));
    if (study.status.empty()) return nullptr;
    study.controls.emplace(kept);
    return study.status.c_str();
}

// Jumps to a place (the scrub bar's value; the controls keep it within the
// timeline). A number that names no place at all (not finite) is no jump.
KALVORIN_PAGE_EXPORT(kalvorin_study_jump) void kalvorin_study_jump(double position) {
    using namespace kalvorin::front_ends;
    if (!std::isfinite(position)) return;
    study.controls->jump(static_cast<TimelinePosition>(std::clamp(position, -2.0, 1e15)));
}

// While playing: the refreshes passed since the last tick, each moving the
// view on by a refresh's dots. Returns whether the position changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_tick) int kalvorin_study_tick() {
    using namespace kalvorin::front_ends;
    StudyControls& c = *study.controls;
    if (!c.playing()) return 0;
    const TimelinePosition from = c.position();
    int ticked = 0;
    while (c.playing() && study.pacer.real_dots() >= study.next_tick && ticked < max_ticks) {
        study.pacer.reach(study.next_tick);
        study.next_tick += tick_dots;
        ++ticked;
        ++study.ticks;
        ++study.stay;
        const TimelinePosition before = c.position();
        c.advance(tick_dots);
        if (c.position() != before) {
            ++study.stays[std::min<std::uint32_t>(study.stay, stay_buckets - 1)];
            ++study.frames_played;
            study.stay = 0;
        }
    }
    // A stall: the ticks carry on from now.
    const std::int64_t now = study.pacer.now();
    if (study.next_tick <= now) study.next_tick = (refresh_index(now) + 1) * tick_dots;
    return c.position() != from ? 1 : 0;
}

// The controls' state, sixteen numbers: the position (-1 the title), playing,
// the overlays' bits, the replay's step (-1 none), the pixel's x and y, the
// speed's numerator and denominator, the key list shown, the frames, whether
// there is a title, the refreshes ticked, the frames played, the colour lit
// (-1 none), the run's exit code.
KALVORIN_PAGE_EXPORT(kalvorin_study_state) const std::int32_t* kalvorin_study_state() {
    using namespace kalvorin::front_ends;
    const StudyControls& c = *study.controls;
    const StudySettings& s = c.settings();
    const std::int32_t values[] = {static_cast<std::int32_t>(c.position()),
                                   c.playing(),
                                   static_cast<std::int32_t>(s.overlays),
                                   s.step ? *s.step : -1,
                                   s.pixel.x,
                                   s.pixel.y,
                                   c.speed().numerator,
                                   c.speed().denominator,
                                   s.keys,
                                   static_cast<std::int32_t>(study.timeline.frame_count()),
                                   study.timeline.title.has_value(),
                                   static_cast<std::int32_t>(study.ticks),
                                   static_cast<std::int32_t>(study.frames_played),
                                   s.lit ? *s.lit : -1,
                                   study.timeline.exit_code,
                                   0};
    std::copy(std::begin(values), std::end(values), study_state);
    return study_state;
}

// How many frames played stayed shown for 0..32 refreshes (32: or more).
KALVORIN_PAGE_EXPORT(kalvorin_study_stays) const std::uint32_t* kalvorin_study_stays() { return study.stays.data(); }

// The status line, NUL-terminated.
KALVORIN_PAGE_EXPORT(kalvorin_study_status) const char* kalvorin_study_status() {
    using namespace kalvorin::front_ends;
    study.status = study_status_line(study.timeline, *study.controls);
    return study.status.c_str();
}

// The view at width x height pixels, as RGBA bytes for the canvas; with it
// (kalvorin_study_view_info) its size, the picture's place, whether the frame
// drawn again is the one presented, the view's text (where and how long) and
// the palette's grid (whether drawn, and its place).
KALVORIN_PAGE_EXPORT(kalvorin_study_draw) const void* kalvorin_study_draw(int width, int height) {
    using namespace kalvorin::front_ends;
    width = std::clamp(width, 1, study_view_max_side);
    height = std::clamp(height, 1, study_view_max_side);
    study.view = draw_study_view(study.timeline, study.controls->position(), study.controls->settings(), width, height);
    // 0xFFRRGGBB, as little-endian bytes BB GG RR FF, to the canvas's RR GG BB FF:
    // bytes 0 and 2 swapped, two pixels at a time.
    std::vector<Rgb32>& pixels = study.view.pixels;
    const std::size_t pairs = pixels.size() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        std::uint64_t two;
        std::memcpy(&two, &pixels[2 * i], sizeof two);
        two = (std::rotl(two, 16) & 0x00FF000000FF0000u) | (std::rotr(two, 16) & 0x000000FF000000FFu) |
              (two & 0xFF00FF00FF00FF00u);
        std::memcpy(&pixels[2 * i], &two, sizeof two);
    }
    if (pixels.size() % 2 != 0) {
        Rgb32& p = pixels.back();
        p = (std::rotl(p, 16) & 0x00FF00FFu) | (p & 0xFF00FF00u);
    }
    return study.view.pixels.data();
}

KALVORIN_PAGE_EXPORT(kalvorin_study_view_info) const std::int32_t* kalvorin_study_view_info() {
    using namespace kalvorin::front_ends;
    const StudyView& v = study.view;
    const std::int32_t values[] = {v.width,
                                   v.height,
                                   v.picture.x,
                                   v.picture.y,
                                   v.picture.w,
                                   v.picture.h,
                                   v.exact,
                                   static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(v.text.data())),
                                   static_cast<std::int32_t>(v.text.size()),
                                   v.palette_grid.has_value(),
                                   v.palette_grid ? v.palette_grid->x : 0,
                                   v.palette_grid ? v.palette_grid->y : 0,
                                   v.palette_grid ? v.palette_grid->w : 0,
                                   v.palette_grid ? v.palette_grid->h : 0};
    std::copy(std::begin(values), std::end(values), view_info);
    return view_info;
}

// The pointer at x,y of the view last drawn (`press`: pressed there): over
// the palette's colours it lights the one under it; over the picture, where
// the pixel overlay is shown or on a press, the pixel studied is the one
// under it (a press shows the pixel overlay). Returns whether the view
// changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_pointer) int kalvorin_study_pointer(int x, int y, int press) {
    using namespace kalvorin::front_ends;
    StudyControls& c = *study.controls;
    const StudySettings before = c.settings();
    const std::optional<int> colour = palette_colour_at(study.view, x, y);
    c.point_at_colour(colour);
    if (!colour) {
        if (const std::optional<StudyPoint> p = frame_point_at(study.view, x, y)) {
            if (press != 0 && (before.overlays & overlay_pixel) == 0) c.apply(StudyCommand::toggle_pixel);
            if (press != 0 || (before.overlays & overlay_pixel) != 0) c.point_at_pixel(*p);
        }
    }
    const StudySettings& after = c.settings();
    return after.lit != before.lit || after.overlays != before.overlays || after.pixel.x != before.pixel.x ||
           after.pixel.y != before.pixel.y;
}
