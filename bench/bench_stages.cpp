// The stages of a frame, each alone. The stages that depend on the frame
// (everything but the table and the whole-plane operations) run over the
// 360 frames of the cycle; their inputs are put back in place before each
// call from copies taken by the real functions (a few dozen bytes, part of
// the measured time).
#include <algorithm>

#include "bench_support.h"
#include "display/surface.h"
#include "geometry/trig.h"
#include "raster/quad.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin::bench {
namespace {

template <typename T, std::size_t n>
void put_back(T (&to)[n], const std::array<T, n>& from) {
    std::copy(from.begin(), from.end(), to);
}

void stage_build_trig_table(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        build_trig_table();
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(stage_build_trig_table);

void stage_rotate_model(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (const CycleFrame& frame : cycle()) {
            rotate_model(frame.angle_x, frame.angle_y, frame.angle_z);
            benchmark::ClobberMemory();
        }
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(stage_rotate_model);

void stage_project_model(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (const CycleFrame& frame : cycle()) {
            put_back(rotated_vertices, frame.rotated);
            project_model();
            benchmark::ClobberMemory();
        }
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(stage_project_model);

void stage_sort_faces(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (const CycleFrame& frame : cycle()) {
            put_back(face_depth, frame.depth);
            sort_faces();
            benchmark::ClobberMemory();
        }
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(stage_sort_faces);

void stage_draw_solid_faces(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (const CycleFrame& frame : cycle()) {
            put_back(screen_points, frame.points);
            put_back(draw_order, frame.order);
            draw_solid_faces(back_surface);
            benchmark::ClobberMemory();
        }
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(stage_draw_solid_faces);

void stage_draw_glenz_faces(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        for (const CycleFrame& frame : cycle()) {
            put_back(screen_points, frame.points);
            draw_glenz_faces(back_surface);
            benchmark::ClobberMemory();
        }
    }
    count_calls(state, cycle_frames);
}
KALVORIN_BENCHMARK(stage_draw_glenz_faces);

void stage_clear_surface(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        clear_surface(0, back_surface);
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(stage_clear_surface);

void stage_present_surface(benchmark::State& state) {
    start_machine();
    for (auto _ : state) {
        present_surface(back_surface, display_memory);
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(stage_present_surface);

// fill_quad on the faces the solid part fills, add_quad on the six faces of
// every frame, as the face drawing hands them over.
void stage_fill_quad(benchmark::State& state) {
    start_machine();
    const std::vector<Quad>& quads = solid_quads();
    for (auto _ : state) {
        for (const Quad& q : quads) {
            fill_quad(q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, q.x4, q.y4, q.colour, back_surface);
        }
        benchmark::ClobberMemory();
    }
    count_calls(state, static_cast<std::int64_t>(quads.size()));
}
KALVORIN_BENCHMARK(stage_fill_quad);

void stage_add_quad(benchmark::State& state) {
    start_machine();
    const std::vector<Quad>& quads = glenz_quads();
    for (auto _ : state) {
        for (const Quad& q : quads) {
            add_quad(q.x1, q.y1, q.x2, q.y2, q.x3, q.y3, q.x4, q.y4, q.colour, back_surface);
        }
        benchmark::ClobberMemory();
    }
    count_calls(state, static_cast<std::int64_t>(quads.size()));
}
KALVORIN_BENCHMARK(stage_add_quad);

}  // namespace
}  // namespace kalvorin::bench
