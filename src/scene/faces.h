// Drawing the cube's faces: solid with depth order and back-face test, or
// glenz, every face added into the picture.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace kalvorin {

// Orders the faces by face_depth into draw_order, farthest first; equal depths
// keep ascending face order. Reorders face_depth in step. It is start_sort,
// then sort_step until the pair it returns is past the last.
void sort_faces();

// Sets draw_order to the faces in ascending order and returns the first pair
// to compare: positions 1 and 2.
std::int16_t start_sort();

// Compares the pair of drawing positions j and j + 1: when the face at j + 1
// is strictly farther, exchanges the two (in draw_order and face_depth) and
// returns 1, the scan starting again; otherwise returns j + 1. The order
// stands once the pair returned is face_count.
std::int16_t sort_step(std::int16_t j);

// Twice the signed area of the screen triangle of a face's first three corners,
// in 16 bits: negative when they turn clockwise on the screen (y downwards),
// which is when the face is turned toward the viewer.
std::int16_t face_turn(int face);

// Fills, in draw_order, each face whose face_turn is negative: draw_solid_face
// for positions 1 to 6.
void draw_solid_faces(Surface target);

// Fills the face at drawing position i (1-6) of draw_order, when its
// face_turn is negative; a face turned away is left out.
void draw_solid_face(std::int16_t i, Surface target);

// Adds every face's colour into target: draw_glenz_face for faces 1 to 6.
void draw_glenz_faces(Surface target);

// Adds face f's colour into every pixel it covers.
void draw_glenz_face(std::int16_t f, Surface target);

}  // namespace kalvorin
