// The cube and the per-frame scene state derived from it.
//
// Vertices are numbered 1-8, faces 1-6 and drawing positions 1-6; each array
// has one element more than it has numbers and is indexed by the number
// itself, element 0 being unused.
#pragma once

#include <cstdint>

namespace kalvorin {

struct Vertex {
    std::int16_t x;
    std::int16_t y;
    std::int16_t z;
};

struct ScreenPoint {
    std::int16_t x;  // column
    std::int16_t y;  // row, growing downwards
};

struct Face {
    std::int16_t corner1;  // vertex numbers in order along the outline
    std::int16_t corner2;
    std::int16_t corner3;
    std::int16_t corner4;
    std::uint8_t colour;
};

inline constexpr int vertex_count = 8;
inline constexpr int face_count = 6;

extern Vertex model_vertices[vertex_count + 1];
extern Face faces[face_count + 1];
extern Vertex rotated_vertices[vertex_count + 1];
extern ScreenPoint screen_points[vertex_count + 1];
extern std::int16_t face_depth[face_count + 1];
extern std::int16_t draw_order[face_count + 1];

// Writes the cube's eight corners and six faces (colour of face f is 3*f).
void init_cube();

// Rotates the eight model vertices into rotated_vertices and sums each face's
// rotated depths into face_depth.
void rotate_model(std::int16_t ax, std::int16_t ay, std::int16_t az);

// Projects rotated_vertices into screen_points.
void project_model();

}  // namespace kalvorin
