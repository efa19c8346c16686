// Drawing the cube's faces: solid with depth order and back-face test, or
// glenz, every face added into the picture.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace kalvorin {

// Orders the faces by face_depth into draw_order, farthest first; equal depths
// keep ascending face order. Reorders face_depth in step.
void sort_faces();

// Twice the signed area of the screen triangle of a face's first three corners,
// in 16 bits: negative when they turn clockwise on the screen (y downwards),
// which is when the face is turned toward the viewer.
std::int16_t face_turn(int face);

// Fills, in draw_order, each face whose face_turn is negative.
void draw_solid_faces(Surface target);

// Adds every face's colour into target, faces 1 to 6.
void draw_glenz_faces(Surface target);

}  // namespace kalvorin
