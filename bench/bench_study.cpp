// The study mode: the timeline's run, and a jump to any frame, which must
// take less than one refresh (14.3 ms): the frame drawn again by the
// program's procedures, and the view a front end shows at 1280x960 and full
// screen, bare and with every overlay. The frames are visited out of order,
// as jumps are; the pointer's redraws stay on one frame.
#include "bench_support.h"
#include "bench_timeline.h"
#include "front_ends/command_line/options.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/study_curves.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/lesson.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::bench {
namespace {

using namespace kalvorin::front_ends;

// The next frame of a walk over all 720 frames in a scattered order.
TimelinePosition next_jump(TimelinePosition n, const Timeline& timeline) { return (n + 277) % timeline.frame_count(); }

void study_timeline_run(benchmark::State& state) {
    const std::vector<ScriptItem> script = *parse_script(default_key_script);
    for (auto _ : state) {
        const Timeline timeline = run_timeline(script, 600 * 1024);
        benchmark::DoNotOptimize(timeline.frames.data());
    }
    prepare_redraws();
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(study_timeline_run);

void study_jump_redraw(benchmark::State& state) {
    const Timeline& timeline = default_timeline();
    FramePicture picture;
    FrameFacts facts;
    TimelinePosition n = 0;
    for (auto _ : state) {
        n = next_jump(n, timeline);
        benchmark::DoNotOptimize(redraw_frame(timeline, n, picture, facts));
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(study_jump_redraw);

void jump_view(benchmark::State& state, unsigned overlays, int width = 1280, int height = 960) {
    const Timeline& timeline = default_timeline();
    StudySettings settings;
    settings.overlays = overlays;
    TimelinePosition n = 0;
    for (auto _ : state) {
        n = next_jump(n, timeline);
        const StudyView view = draw_study_view(timeline, n, settings, width, height);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    count_calls(state, 1);
}

void study_jump_view_bare(benchmark::State& state) { jump_view(state, 0); }
KALVORIN_BENCHMARK(study_jump_view_bare);

void study_jump_view_faces_order(benchmark::State& state) { jump_view(state, overlay_faces | overlay_order); }
KALVORIN_BENCHMARK(study_jump_view_faces_order);

void study_jump_view_every_overlay(benchmark::State& state) { jump_view(state, every_overlay); }
KALVORIN_BENCHMARK(study_jump_view_every_overlay);

// The view from above, and the run's curves (made once for the timeline, then
// drawn again with each view).
void study_jump_view_side(benchmark::State& state) { jump_view(state, overlay_side); }
KALVORIN_BENCHMARK(study_jump_view_side);

void study_jump_view_curves(benchmark::State& state) { jump_view(state, overlay_curves); }
KALVORIN_BENCHMARK(study_jump_view_curves);

// The run's curves made: every frame of the default run placed, once for a
// timeline (each call a timeline of its own: one frame's hash changed).
void study_curves_made(benchmark::State& state) {
    Timeline timeline = default_timeline();
    for (auto _ : state) {
        ++timeline.frames.back().picture;
        benchmark::DoNotOptimize(study_curves(timeline).flips.data());
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(study_curves_made);

// The window full screen.
void study_jump_view_bare_1920x1080(benchmark::State& state) { jump_view(state, 0, 1920, 1080); }
KALVORIN_BENCHMARK(study_jump_view_bare_1920x1080);

void study_jump_view_every_overlay_1920x1080(benchmark::State& state) { jump_view(state, every_overlay, 1920, 1080); }
KALVORIN_BENCHMARK(study_jump_view_every_overlay_1920x1080);

// A jump's view with every overlay and the dearest experiment of the
// frame's part: the solid part's frames drawn without the sort and the
// back-face test, the glenz part's filled instead of added, each compared
// with the program's frame.
void jump_view_experiment(benchmark::State& state, int width, int height) {
    const Timeline& timeline = default_timeline();
    StudySettings settings;
    settings.overlays = every_overlay;
    TimelinePosition n = 0;
    for (auto _ : state) {
        n = next_jump(n, timeline);
        settings.experiments = timeline.frame(n).part == Part::glenz
                                   ? unsigned{experiment_glenz_fill}
                                   : unsigned{experiment_no_sort | experiment_no_cull};
        const StudyView view = draw_study_view(timeline, n, settings, width, height);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    count_calls(state, 1);
}

void study_jump_view_every_overlay_experiment(benchmark::State& state) { jump_view_experiment(state, 1280, 960); }
KALVORIN_BENCHMARK(study_jump_view_every_overlay_experiment);

void study_jump_view_every_overlay_experiment_1920x1080(benchmark::State& state) {
    jump_view_experiment(state, 1920, 1080);
}
KALVORIN_BENCHMARK(study_jump_view_every_overlay_experiment_1920x1080);

// The same frame drawn again as the pointer moves over the picture (the
// pixel studied) and over the palette (the colour lit), with every overlay.
void study_pointer_view_every_overlay(benchmark::State& state) {
    const Timeline& timeline = default_timeline();
    StudySettings settings;
    settings.overlays = every_overlay;
    int k = 0;
    for (auto _ : state) {
        ++k;
        settings.pixel = {(37 * k) % 320, (53 * k) % 200};
        settings.lit = k % 3 == 0 ? std::optional<int>{} : std::optional<int>{(7 * k) % 256};
        const StudyView view = draw_study_view(timeline, 500, settings, 1280, 960);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(study_pointer_view_every_overlay);

// The lesson's chapter 6 the first time it shows: its figures, three
// experiments measured over the 360 frames of the solid part.
void study_lesson_figures(benchmark::State& state) {
    const Timeline& timeline = default_timeline();
    for (auto _ : state) benchmark::DoNotOptimize(lesson_chapter_text(timeline, 6).size());
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(study_lesson_figures);

}  // namespace
}  // namespace kalvorin::bench
