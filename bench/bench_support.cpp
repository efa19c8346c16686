/*
 * Brings the emulated machine to a known start, then runs the program's own frame procedures on
 * its global state to supply inputs for the benchmarks. One pass over the cycle records what each
 * stage leaves behind, and the quad lists are derived from those records instead of from further
 * drawing. The cycle and both quad lists are built on first use and kept for the rest of the run.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdlib>

#include "demo/demo.h"
#include "display/surface.h"
#include "display/video.h"
#include "geometry/trig.h"
#include "front_ends/null/null_front_end.h"
#include "pc_emulated/machine.h"
#include "scene/faces.h"

namespace kalvorin::bench {

namespace {

// Nothing in a measured frame reads a key or ends the program.
front_ends::NullFrontEnd front_end;
bool powered_on = false;

// Each result is copied out before a later stage can overwrite it, and the angles are read before
// advance_angles steps them. The copies run through index vertex_count or face_count inclusive,
// hence the arrays' extra element.
std::array<CycleFrame, cycle_frames> compute_cycle() {
    start_machine();
    std::array<CycleFrame, cycle_frames> frames{};
    for (CycleFrame& frame : frames) {
        frame.angle_x = angle_x;
        frame.angle_y = angle_y;
        frame.angle_z = angle_z;
        rotate_model(angle_x, angle_y, angle_z);
        advance_angles();
        for (int v = 0; v <= vertex_count; ++v) frame.rotated[static_cast<std::size_t>(v)] = rotated_vertices[v];
        for (int f = 0; f <= face_count; ++f) frame.depth[static_cast<std::size_t>(f)] = face_depth[f];
        project_model();
        for (int v = 0; v <= vertex_count; ++v) frame.points[static_cast<std::size_t>(v)] = screen_points[v];
        sort_faces();
        for (int f = 0; f <= face_count; ++f) frame.order[static_cast<std::size_t>(f)] = draw_order[f];
    }
    return frames;
}

// Looks the corners up in the recorded points, so the result doesn't depend on what screen_points
// holds now.
Quad quad_of(const CycleFrame& frame, int f) {
    const Face& face = faces[f];
    const auto at = [&](std::int16_t corner) { return frame.points[static_cast<std::size_t>(corner)]; };
    const ScreenPoint p1 = at(face.corner1), p2 = at(face.corner2), p3 = at(face.corner3), p4 = at(face.corner4);
    return {p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, face.colour};
}

}  // namespace

void start_machine() {
    if (!powered_on) {
        emulated::power_on(front_end);
        powered_on = true;
    }
    // Skipped when the mode is already set, so a palette loaded earlier survives this call;
    // part_pictures sets the mode again itself for that reason.
    if (emulated::machine.video_mode != mode_graphics_320x200) {
        set_video_mode(mode_graphics_320x200);
        allocate_back_buffer(back_buffer, back_surface);
    }
    build_trig_table();
    init_cube();
    clear_surface(0, back_surface);
    clear_surface(0, display_memory);
    angle_x = 0;
    angle_y = 0;
    angle_z = 0;
}

// Continues from the global angles, so successive calls walk through the cycle until start_machine
// zeroes them.
void present_next_frame(bool glenz) {
    rotate_model(angle_x, angle_y, angle_z);
    advance_angles();
    clear_surface(0, back_surface);
    project_model();
    if (glenz) {
        draw_glenz_faces(back_surface);
    } else {
        sort_faces();
        draw_solid_faces(back_surface);
    }
    present_surface(back_surface, display_memory);
}

const std::array<CycleFrame, cycle_frames>& cycle() {
    static const std::array<CycleFrame, cycle_frames> frames = compute_cycle();
    return frames;
}

const std::vector<Quad>& solid_quads() {
    static const std::vector<Quad> quads = [] {
        std::vector<Quad> out;
        for (const CycleFrame& frame : cycle()) {
            // face_turn is given only a face number, so the frame's points must be back in
            // screen_points before it is asked.
            for (int v = 0; v <= vertex_count; ++v) screen_points[v] = frame.points[static_cast<std::size_t>(v)];
            for (int i = 1; i <= face_count; ++i) {
                const std::int16_t f = frame.order[static_cast<std::size_t>(i)];
                if (face_turn(f) < 0) out.push_back(quad_of(frame, f));
            }
        }
        return out;
    }();
    return quads;
}

const std::vector<Quad>& glenz_quads() {
    static const std::vector<Quad> quads = [] {
        std::vector<Quad> out;
        for (const CycleFrame& frame : cycle()) {
            // With six faces, 360 frames give 2160 quads.
            for (int f = 1; f <= face_count; ++f) out.push_back(quad_of(frame, f));
        }
        return out;
    }();
    return quads;
}

// The empty case is caught first, since min_element would then return end(), which can't be
// dereferenced.
double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// For example, an iteration of 3,600,000 ns with 360 calls is summarised as 10,000 ns per call.
void count_calls(benchmark::State& state, std::int64_t calls) {
    state.counters["calls"] = benchmark::Counter(static_cast<double>(calls));
}

}  // namespace kalvorin::bench
