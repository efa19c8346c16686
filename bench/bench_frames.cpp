// Whole frames, and the floor they are measured against.
//
// A frame is the program's work from rotate_model to present_surface, without
// the wait for the retrace: rotate, step the angles, clear the back buffer,
// project, (sort,) draw the faces, present. One iteration runs the whole
// 360-frame cycle, so the time per frame is the cycle's average.
#include <cstring>

#include "bench_support.h"
#include "demo/demo.h"
#include "display/surface.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin::bench {
namespace {

// What every frame must at least do: set the 64,000 bytes of the back buffer,
// and copy them into the display memory. The same two planes as the frames.
void floor_memset_memcpy(benchmark::State& state) {
    start_machine();
    std::uint8_t* const back = pc::plane_at(back_surface);
    std::uint8_t* const display = pc::plane_at(display_memory);
    for (auto _ : state) {
        benchmark::DoNotOptimize(back);
        std::memset(back, 0, plane_bytes);
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(display);
        std::memcpy(display, back, plane_bytes);
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(floor_memset_memcpy);

void solid_frame(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (int frame = 0; frame < cycle_frames; ++frame) {
            rotate_model(angle_x, angle_y, angle_z);
            advance_angles();
            clear_surface(0, back_surface);
            project_model();
            sort_faces();
            draw_solid_faces(back_surface);
            present_surface(back_surface, display_memory);
        }
        benchmark::ClobberMemory();
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(solid_frame);

void glenz_frame(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (int frame = 0; frame < cycle_frames; ++frame) {
            rotate_model(angle_x, angle_y, angle_z);
            advance_angles();
            clear_surface(0, back_surface);
            project_model();
            draw_glenz_faces(back_surface);
            present_surface(back_surface, display_memory);
        }
        benchmark::ClobberMemory();
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(glenz_frame);

}  // namespace
}  // namespace kalvorin::bench
