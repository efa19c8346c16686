// The cube model and the scene state derived from it every frame.
#include "scene/cube.h"

#include "geometry/int16.h"
#include "geometry/project.h"
#include "geometry/rotate.h"

namespace kalvorin {

Vertex model_vertices[vertex_count + 1];
Face faces[face_count + 1];
Vertex rotated_vertices[vertex_count + 1];
ScreenPoint screen_points[vertex_count + 1];
std::int16_t face_depth[face_count + 1];
std::int16_t draw_order[face_count + 1];

namespace {

constexpr std::int16_t half_side = 50;

// Corner numbers of each face along its outline. Seen from outside, a face's
// corners run clockwise on the screen (y downwards), so the cross product of
// its first two edges points into the cube.
constexpr std::int16_t face_corners[face_count + 1][4] = {
    {0, 0, 0, 0},  // unused
    {1, 2, 4, 3},  // z = -50, front
    {2, 6, 8, 4},  // x = +50, right
    {5, 7, 8, 6},  // z = +50, back
    {1, 3, 7, 5},  // x = -50, left
    {1, 5, 6, 2},  // y = -50, top
    {3, 4, 8, 7},  // y = +50, bottom
};

std::int16_t corner_coordinate(int bits, int bit) { return (bits & bit) != 0 ? half_side : neg16(half_side); }

}  // namespace

void init_cube() {
    // Vertex n: bit 0 of n - 1 selects +x, bit 1 +y, bit 2 +z.
    for (int n = 1; n <= vertex_count; ++n) {
        const int bits = n - 1;
        model_vertices[n].x = corner_coordinate(bits, 1);
        model_vertices[n].y = corner_coordinate(bits, 2);
        model_vertices[n].z = corner_coordinate(bits, 4);
    }
    for (int f = 1; f <= face_count; ++f) {
        faces[f].corner1 = face_corners[f][0];
        faces[f].corner2 = face_corners[f][1];
        faces[f].corner3 = face_corners[f][2];
        faces[f].corner4 = face_corners[f][3];
    }
    for (int f = 1; f <= face_count; ++f) {
        faces[f].colour = static_cast<std::uint8_t>(3 * f);
    }
}

void rotate_model(std::int16_t ax, std::int16_t ay, std::int16_t az) {
    for (int v = 1; v <= vertex_count; ++v) {
        const Vertex& m = model_vertices[v];
        Vertex& r = rotated_vertices[v];
        rotate_point(ax, ay, az, m.x, m.y, m.z, r.x, r.y, r.z);
    }
    for (int f = 1; f <= face_count; ++f) {
        const Face& face = faces[f];
        std::int16_t depth = rotated_vertices[face.corner1].z;
        depth = add16(depth, rotated_vertices[face.corner2].z);
        depth = add16(depth, rotated_vertices[face.corner3].z);
        depth = add16(depth, rotated_vertices[face.corner4].z);
        face_depth[f] = depth;
    }
}

void project_model() {
    for (int v = 1; v <= vertex_count; ++v) {
        const Vertex& r = rotated_vertices[v];
        screen_points[v].x = project_x(r.x, r.z);
        screen_points[v].y = project_y(r.y, r.z);
    }
}

}  // namespace kalvorin
