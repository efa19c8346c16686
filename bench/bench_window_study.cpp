// The study mode in the window, playing at 1x: what each refresh draws
// before SDL presents it, at the window's default size on a 1280x1024
// desktop (960x720) and full screen at 1920x1080: the view of the next frame
// (bare, and with every overlay), and the floor of handing it over, a
// memcpy of its pixels into a texture's. What SDL's present then costs needs
// a display: tests/front_ends/window/study_pace_under_xvfb.sh measures it.
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "bench_timeline.h"
#include "front_ends/command_line/options.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::bench {
namespace {

using namespace kalvorin::front_ends;

// Frame after frame, as playing shows them, with the status line along the foot.
void playing_view(benchmark::State& state, unsigned overlays, int width, int height) {
    const Timeline& timeline = default_timeline();
    StudySettings settings;
    settings.overlays = overlays;
    settings.status = "solid  frame 100 of 0-719  1x playing  angles x 200 y 40 z 100";
    TimelinePosition n = 0;
    for (auto _ : state) {
        n = (n + 1) % timeline.frame_count();
        const StudyView view = draw_study_view(timeline, n, settings, width, height);
        benchmark::DoNotOptimize(view.pixels.data());
    }
    count_calls(state, 1);
}

void window_study_view_960x720_bare(benchmark::State& state) { playing_view(state, 0, 960, 720); }
KALVORIN_BENCHMARK(window_study_view_960x720_bare);
void window_study_view_960x720_every_overlay(benchmark::State& state) { playing_view(state, every_overlay, 960, 720); }
KALVORIN_BENCHMARK(window_study_view_960x720_every_overlay);
void window_study_view_1920x1080_bare(benchmark::State& state) { playing_view(state, 0, 1920, 1080); }
KALVORIN_BENCHMARK(window_study_view_1920x1080_bare);
void window_study_view_1920x1080_every_overlay(benchmark::State& state) {
    playing_view(state, every_overlay, 1920, 1080);
}
KALVORIN_BENCHMARK(window_study_view_1920x1080_every_overlay);

// The hand-over's floor: the view's pixels copied once.
void handover_floor(benchmark::State& state, int width, int height) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    const std::vector<Rgb32> view(pixels, 0xFF102030);
    std::vector<Rgb32> texture(pixels);
    for (auto _ : state) {
        std::memcpy(texture.data(), view.data(), pixels * sizeof(Rgb32));
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}

void window_study_handover_floor_960x720(benchmark::State& state) { handover_floor(state, 960, 720); }
KALVORIN_BENCHMARK(window_study_handover_floor_960x720);
void window_study_handover_floor_1920x1080(benchmark::State& state) { handover_floor(state, 1920, 1080); }
KALVORIN_BENCHMARK(window_study_handover_floor_1920x1080);

}  // namespace
}  // namespace kalvorin::bench
