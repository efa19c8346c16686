// A frame of the timeline drawn again, exactly, by the program's own
// procedures on the emulated machine: rotate_model with the frame's angles,
// clear_surface, project_model, then sort_faces and draw_solid_faces (solid)
// or draw_glenz_faces (glenz), in the order the program's frame makes them.
// With the picture come the program's numbers that the overlays show, read
// from its state as the redraw leaves it.
//
// A redraw may be made between any two of the program's calls into a front
// end, while a run goes on: it draws into a plane nothing else uses (the
// emulated PC's spare plane, which a segment that names no memory gives),
// and puts back every global of the program it wrote (ProgramStateKeeper).
#pragma once

#include <array>
#include <cstdint>

#include "display/surface.h"
#include "front_ends/study/timeline.h"
#include "scene/cube.h"

namespace kalvorin::front_ends {

// The plane the study draws into: a segment of the BIOS's ROM, which names no
// memory of the heap's or the display's.
inline constexpr Surface study_surface = 0xF000;

using FramePicture = std::array<std::uint8_t, 64000>;

// Keeps the program's per-frame scene state (rotated_vertices, screen_points,
// face_depth, draw_order) while it lives, and puts it back when it goes.
class ProgramStateKeeper {
public:
    ProgramStateKeeper();
    ~ProgramStateKeeper();
    ProgramStateKeeper(const ProgramStateKeeper&) = delete;
    ProgramStateKeeper& operator=(const ProgramStateKeeper&) = delete;

private:
    Vertex rotated_[vertex_count + 1];
    ScreenPoint screen_[vertex_count + 1];
    std::int16_t depth_[face_count + 1];
    std::int16_t order_[face_count + 1];
};

// Makes sure the program's tables are in place (build_trig_table, init_cube):
// the same values the program's own start writes.
void prepare_redraws();

// Frame n's rotation and projection and the program's numbers for it.
struct FrameFacts {
    TimelinePosition frame = 0;
    Part part = Part::solid;
    std::int16_t angle_x = 0, angle_y = 0, angle_z = 0;
    Face faces[face_count + 1]{};                 // the face table: corners and colours
    Vertex model[vertex_count + 1]{};             // model_vertices
    Vertex rotated[vertex_count + 1]{};           // rotated_vertices
    ScreenPoint screen[vertex_count + 1]{};       // screen_points
    std::int16_t depth[face_count + 1]{};         // face_depth by face, as rotate_model summed it
    std::int16_t turn[face_count + 1]{};          // face_turn of each face
    std::int16_t order[face_count + 1]{};         // draw_order after sort_faces (solid part)
    std::int16_t sorted_depth[face_count + 1]{};  // face_depth after the sort, by drawing position
};

// Places the cube as frame n: rotate_model and project_model with its angles,
// and (solid part) sort_faces; fills `facts` from the program's state. The
// caller keeps the state (ProgramStateKeeper).
void place_frame(const Timeline& timeline, TimelinePosition n, FrameFacts& facts);

// Frame n drawn again into `picture`, with its facts. Returns whether the
// picture is the one the run presented (its hash is the recorded one).
bool redraw_frame(const Timeline& timeline, TimelinePosition n, FramePicture& picture, FrameFacts& facts);

}  // namespace kalvorin::front_ends
