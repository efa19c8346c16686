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
// While the view plays, the page ticks its player (study_player.h) on each
// animation frame, on performance.now() as the live run's pacer follows it.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/browser/page_imports.h"
#include "front_ends/browser/page_interface.h"
#include "front_ends/command_line/options.h"
#include "front_ends/command_line/script.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/overlay_marks.h"
#include "front_ends/study/study_player.h"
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

// The most refreshes one animation frame ticks: after a longer stall (a
// hidden tab) the view carries on from where it stood.
constexpr std::int64_t most_ticks = 4;
// The largest text scale the page may ask for (a device pixel ratio of 8).
constexpr int most_text_scale = 8;
// How long a frame stayed shown while playing (page_interface.h).
constexpr std::int64_t stay_buckets = page_study_stay_buckets;

struct PageStudy {
    std::vector<ScriptItem> script;
    std::optional<PageTimelineRun> recording;  // until the timeline is taken from it
    Timeline timeline;
    std::optional<StudyPlayer> player;
    StudyView view;
    std::string status;
};
PageStudy study;

// printf into a string of any length (text_format's are short).
std::string study_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string study_format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    std::string text(static_cast<std::size_t>(std::max(length, 0)) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.pop_back();
    return text;
}

// The buffer the page writes a key's name or its settings into.
char study_input[page_study_input_bytes];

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
    study.player.emplace(study.timeline, StudyClocks{page_nanoseconds, nullptr, most_ticks});
    return study.timeline.exit_code;
}

KALVORIN_PAGE_EXPORT(kalvorin_study_input) char* kalvorin_study_input() { return kalvorin::front_ends::study_input; }

// The study key named by the `length` bytes at kalvorin_study_input, as the
// study's keys name it ("Space", "Shift+Left", "PgDn") or by the character it
// types ("f", "+", "3"), carried out (`repeat`: a held key's repeat, which
// only the moves take). Returns what it asks of the page: -1 no such key, 0
// nothing more, 1 copy the view's text, 2 leave.
KALVORIN_PAGE_EXPORT(kalvorin_study_key) int kalvorin_study_key(std::uint32_t length, int repeat) {
    using namespace kalvorin::front_ends;
    if (length > sizeof study_input) return -1;
    const std::optional<StudyKeyCommand> command = study_command_named(std::string_view(study_input, length));
    if (!command || (repeat != 0 && !study_command_repeats(command->command))) return -1;
    const StudyRequest request = study.player->apply(*command);
    return request == StudyRequest::copy_text ? 1 : request == StudyRequest::leave ? 2 : 0;
}

// The settings of the page's address, `length` bytes at kalvorin_study_input
// ("frame=412&overlay=faces,order&step=3&pixel=10,20&experiment=no-cull"): 0
// when they are good (and the view shows them, the pixel the default one
// where they name none, so that the address gives the view however the
// study stood), else the line that refuses them (NUL-terminated), and
// nothing is changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_settings) const char* kalvorin_study_settings(std::uint32_t length) {
    using namespace kalvorin::front_ends;
    if (length > sizeof study_input) {
        study.status = "the settings are too long";
        return study.status.c_str();
    }
    const Result<StudyOptions> read = parse_page_study_settings(std::string_view(study_input, length));
    if (!read) {
        study.status = read.error().message();
        return study.status.c_str();
    }
    StudyOptions settings = *read;
    if (!settings.pixel) settings.pixel = StudySettings{}.pixel;
    study.status = study.player->start(settings);
    if (study.status.empty()) study.player->leave_lesson();
    return study.status.empty() ? nullptr : study.status.c_str();
}

// The settings of the page's lesson address, `length` bytes at
// kalvorin_study_input ("chapter=3"): 0 when they are good (and the lesson
// shows that chapter, the first where they name none, set up as it opens),
// else the line that refuses them (NUL-terminated), and nothing is changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_lesson) const char* kalvorin_study_lesson(std::uint32_t length) {
    using namespace kalvorin::front_ends;
    if (length > sizeof study_input) {
        study.status = "the settings are too long";
        return study.status.c_str();
    }
    const Result<StudyOptions> read = parse_page_lesson_settings(std::string_view(study_input, length));
    if (!read) {
        study.status = read.error().message();
        return study.status.c_str();
    }
    study.status = study.player->start(*read);
    return study.status.empty() ? nullptr : study.status.c_str();
}

// Why the experiments (StudyExperiment bits) cannot be made together
// (NUL-terminated; empty when they can).
KALVORIN_PAGE_EXPORT(kalvorin_study_experiment_conflict)
const char* kalvorin_study_experiment_conflict(unsigned experiments) {
    using namespace kalvorin::front_ends;
    return experiment_conflict(experiments);
}

// The frame drawn with `experiments` (StudyExperiment bits), the view staying
// where it stands and paused: 0 when they can be made together, else the
// line that says why not (NUL-terminated), and nothing is changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_experiment) const char* kalvorin_study_experiment(unsigned experiments) {
    using namespace kalvorin::front_ends;
    const StudyPlayer& p = *study.player;
    const char* conflict = experiment_conflict(experiments);
    if (*conflict != '\0' || (experiments & ~every_experiment) != 0) {
        study.status = *conflict != '\0' ? conflict : "no such experiment";
        return study.status.c_str();
    }
    StudyOptions settings;
    settings.frame = p.position();
    settings.overlays = p.settings().overlays;
    settings.pixel = p.settings().pixel;
    if ((settings.overlays & overlay_sort) != 0) settings.step = p.settings().step;  // as the address has it
    settings.experiments = experiments;
    settings.program_frame = p.settings().program_frame;  // W stays as it was
    study.status = study.player->start(settings);
    return study.status.empty() ? nullptr : study.status.c_str();
}

// Jumps to a place (the scrub bar's value; the controls keep it within the
// timeline). A number that names no place at all (not finite) is no jump.
KALVORIN_PAGE_EXPORT(kalvorin_study_jump) void kalvorin_study_jump(double position) {
    using namespace kalvorin::front_ends;
    if (!std::isfinite(position)) return;
    study.player->jump(static_cast<TimelinePosition>(std::clamp(position, -2.0, 1e15)));
}

// While playing: the refreshes passed since the last tick played. Returns
// whether the view changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_tick) int kalvorin_study_tick() {
    using namespace kalvorin::front_ends;
    return study.player->tick() ? 1 : 0;
}

// The study's state as a JSON object (NUL-terminated): the lesson's chapter
// (0: the study mode), the place (-1 the title), playing, the overlays' bits, the experiments' bits, the replay's step (-1 none), the
// pixel, the speed, the key list shown, the run's frames, title and exit
// code, the refreshes ticked and the frames played while playing, how many
// of those stayed 0..32 refreshes (32: or more), the colour lit (-1 none),
// the status line, the view's address (as kalvorin_study_settings reads it)
// and the view last drawn: its size, the picture's place, whether the frame
// drawn again is the one presented, its text (where and how long) and the
// palette's grid and the curves' plot (null where not drawn).
KALVORIN_PAGE_EXPORT(kalvorin_study_state) const char* kalvorin_study_state() {
    using namespace kalvorin::front_ends;
    const StudyPlayer& p = *study.player;
    const StudySettings& s = p.settings();
    const StudyPlayStats& played = p.play_stats();
    std::array<unsigned long long, stay_buckets> stays{};
    for (const auto& [stay, frames] : played.shown_for()) stays[std::min(stay, stay_buckets - 1)] += frames;
    std::string stay_list;
    for (const unsigned long long n : stays) stay_list += text_format(stay_list.empty() ? "%llu" : ",%llu", n);
    const StudyView& v = study.view;
    const PixelRect g = v.palette_grid.value_or(PixelRect{});
    const StudyFramesPlace c = v.curves.value_or(StudyFramesPlace{});
    const char* flags[] = {"false", "true"};
    // The panels drawn: [x, y, w, h, "title"] each.
    std::string panels;
    for (const StudyPanelRect& panel : v.panels) {
        std::string title;
        for (const char ch : panel.title) {
            if (ch == '"' || ch == '\\') title += '\\';
            title += ch;
        }
        panels += study_format("%s[%d,%d,%d,%d,\"%s\"]", panels.empty() ? "" : ",", panel.rect.x, panel.rect.y,
                               panel.rect.w, panel.rect.h, title.c_str());
    }
    static std::string state;
    state = study_format(
        "{\"chapter\":%d,\"position\":%lld,\"playing\":%s,\"overlays\":%u,\"experiments\":%u,\"step\":%d,\"pixel\":[%d,"
        "%d],"
        "\"pinned\":%s,\"speed\":[%d,%d],"
        "\"keys\":%s,\"frames\":%lld,\"title\":%s,\"exitCode\":%d,\"ticks\":%llu,\"framesPlayed\":%llu,",
        p.chapter().value_or(0), static_cast<long long>(p.position()), flags[p.playing()], s.overlays, s.experiments,
        s.step.value_or(-1), s.pixel.x, s.pixel.y, flags[s.pinned], p.controls().speed().numerator,
        p.controls().speed().denominator, flags[s.keys], static_cast<long long>(study.timeline.frame_count()),
        flags[study.timeline.title.has_value()], study.timeline.exit_code,
        static_cast<unsigned long long>(played.refreshes_ticked()),
        static_cast<unsigned long long>(played.frames_played()));
    state += study_format("\"stays\":[%s],\"lit\":%d,\"status\":\"%s\",\"address\":\"%s\",", stay_list.c_str(),
                          s.lit.value_or(-1), p.status_line().c_str(), study_address(p.position(), s).c_str());
    state += study_format(
        "\"view\":{\"width\":%d,\"height\":%d,\"picture\":[%d,%d,%d,%d],\"exact\":%s,\"text\":%zu,\"length\":%zu,"
        "\"grid\":%s,\"curves\":%s,\"panels\":[",
        v.width, v.height, v.picture.x, v.picture.y, v.picture.w, v.picture.h, flags[v.exact],
        static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(v.text.data())), v.text.size(),
        v.palette_grid ? text_format("[%d,%d,%d,%d]", g.x, g.y, g.w, g.h).c_str() : "null",
        v.curves ? text_format("[%d,%d,%d,%d,%lld,%lld]", c.plot.x, c.plot.y, c.plot.w, c.plot.h,
                               static_cast<long long>(c.first), static_cast<long long>(c.last))
                       .c_str()
                 : "null");
    state += panels + "]}}";
    return state.c_str();
}

// The view at width x height pixels, as RGBA bytes for the canvas (its size
// and the rest in kalvorin_study_state's view), its text at least
// `text_scale` times the font's size: the canvas is at the device's pixels,
// so the page gives the device's pixel ratio, and the text keeps its size on
// the screen however dense the screen is (the view's size may ask for more).
KALVORIN_PAGE_EXPORT(kalvorin_study_draw) const void* kalvorin_study_draw(int width, int height, int text_scale) {
    using namespace kalvorin::front_ends;
    width = std::clamp(width, 1, study_view_max_side);
    height = std::clamp(height, 1, study_view_max_side);
    // The page's status line is its own, under the picture; the view shows
    // the first-open hint.
    StudyLook look{false, true};
    look.text_scale = std::max(std::clamp(text_scale, 1, most_text_scale), study_text_scale(width, height));
    study.view = study.player->view(width, height, look);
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

// The pointer at x,y of the view last drawn (`press`: pressed there): over
// the palette's colours it lights the one under it; over the picture, where
// the pixel overlay is shown or on a press, the pixel studied is the one
// under it (a press shows the pixel overlay). Returns whether the view
// changed.
KALVORIN_PAGE_EXPORT(kalvorin_study_pointer) int kalvorin_study_pointer(int x, int y, int press) {
    using namespace kalvorin::front_ends;
    const StudyPointer how = press != 0 ? StudyPointer::presses : StudyPointer::moves;
    return study.player->point(study.view, StudyPoint{x, y}, how) ? 1 : 0;
}
