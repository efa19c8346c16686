// What every benchmark stands on: the emulated PC powered on with the
// program's start-up done, the 360 frames of the animation cycle as the
// program computes them, and the bookkeeping behind the summary table.
#pragma once

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "scene/cube.h"

namespace kalvorin::bench {

// The angles repeat after 360 frames: x steps by 2, y by 4 and z by 1 degree.
inline constexpr int cycle_frames = 360;

// Powers the machine on (once) and does the program's start-up: mode 13h,
// the back buffer, the trigonometric table, the cube, the display memory
// cleared, the angles at 0. Called at the start of every benchmark, so each
// one begins from the same machine.
void start_machine();

// One frame of the cycle, as the program's own functions leave it.
struct CycleFrame {
    std::int16_t angle_x, angle_y, angle_z;            // the angles the frame is rotated by
    std::array<Vertex, vertex_count + 1> rotated;      // rotated_vertices after rotate_model
    std::array<std::int16_t, face_count + 1> depth;    // face_depth after rotate_model (unsorted)
    std::array<ScreenPoint, vertex_count + 1> points;  // screen_points after project_model
    std::array<std::int16_t, face_count + 1> order;    // draw_order after sort_faces
};
const std::array<CycleFrame, cycle_frames>& cycle();

// The program's next frame of a part, made as its loop makes it (rotated,
// the angles stepped, cleared, projected, sorted and filled or added) and
// presented into the display memory.
void present_next_frame(bool glenz);

// One quad as the face drawing hands it to fill_quad or add_quad.
struct Quad {
    std::int16_t x1, y1, x2, y2, x3, y3, x4, y4;
    std::uint8_t colour;
};
// The faces draw_solid_faces fills over the cycle (those turned toward the
// viewer, in drawing order), and the six faces of every frame draw_glenz_faces
// adds, in face order.
const std::vector<Quad>& solid_quads();
const std::vector<Quad>& glenz_quads();

// Registers a benchmark with a "min" statistic besides Google Benchmark's own:
// on a shared machine the fastest repetition is the one least disturbed.
double fastest(const std::vector<double>& values);
#define KALVORIN_BENCHMARK(function) BENCHMARK(function)->ComputeStatistics("min", ::kalvorin::bench::fastest)

// Records that one iteration of the running benchmark makes `calls` calls of
// what it measures; the summary divides by it. Shown as the counter "calls".
void count_calls(benchmark::State& state, std::int64_t calls);

}  // namespace kalvorin::bench
