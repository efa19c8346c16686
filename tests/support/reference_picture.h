// The cube's pictures drawn the plain way, for comparison with what the
// program draws. Only the rotated and projected corners come from the program
// (rotate_model, project_model); the rest is written here from the rules
// alone and shares no code with the program's drawing:
//   - the faces' corners and colours, from the face table;
//   - a face's depth, the sum of its corners' rotated z, and the solid order,
//     std::stable_sort by descending depth (equal depths in face order);
//   - the back-face test, twice the signed area of the first three corners'
//     triangle in plain int (negative: turned toward the viewer);
//   - the fill: each edge walked from its upper end with a slope of 7
//     fraction bits truncated toward zero, every row recording its leftmost
//     and rightmost column, each row from the top corner to the bottom one
//     filled between them (or added to, for glenz).
// Good for the cube's own quads (on the screen, edges narrower than 256
// columns), not for arbitrary ones.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "scene/cube.h"

namespace kalvorin::testing {

inline constexpr int picture_bytes = 320 * 200;
using Picture = std::vector<std::uint8_t>;

struct ReferenceFace {
    int corners[4];  // vertex numbers along the outline
    int colour;
};

// The cube's faces, wound clockwise on the screen when turned toward the viewer.
// clang-format off
inline constexpr ReferenceFace reference_faces[6] = {
    {{1, 2, 4, 3}, 3},  {{2, 6, 8, 4}, 6},  {{5, 7, 8, 6}, 9},
    {{1, 3, 7, 5}, 12}, {{1, 5, 6, 2}, 15}, {{3, 4, 8, 7}, 18},
};
// clang-format on

// The frame k of the animation: its angles (2k, 4k, k), modulo 360.
inline void place_cube_for_frame(int k) {
    rotate_model(static_cast<std::int16_t>(2 * k % 360), static_cast<std::int16_t>(4 * k % 360),
                 static_cast<std::int16_t>(k % 360));
    project_model();
}

// Fills (or adds to) the quad through the corners (x[i], y[i]).
inline void reference_quad(Picture& picture, const int (&x)[4], const int (&y)[4], int colour, bool add) {
    int left[200], right[200];
    std::fill(std::begin(left), std::end(left), 32000);
    std::fill(std::begin(right), std::end(right), -32000);
    for (int i = 0; i < 4; ++i) {
        int xa = x[i], ya = y[i], xb = x[(i + 1) % 4], yb = y[(i + 1) % 4];
        if (ya == yb) continue;
        if (yb < ya) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const int slope = (xb - xa) * 128 / (yb - ya);  // truncated toward zero
        int position = xa * 128;
        for (int r = ya; r <= yb; ++r, position += slope) {
            left[r] = std::min(left[r], position / 128);
            right[r] = std::max(right[r], position / 128);
        }
    }
    const int top = *std::min_element(std::begin(y), std::end(y));
    const int bottom = *std::max_element(std::begin(y), std::end(y));
    for (int r = top; r <= bottom; ++r)
        for (int c = left[r]; c <= right[r]; ++c) {
            std::uint8_t& pixel = picture[static_cast<std::size_t>(r * 320 + c)];
            pixel = static_cast<std::uint8_t>(add ? pixel + colour : colour);
        }
}

// Face f (0-5) of the cube as it stands now, into the picture.
inline void reference_face(Picture& picture, int f, bool add) {
    int x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        const ScreenPoint p = screen_points[reference_faces[f].corners[i]];
        x[i] = p.x;
        y[i] = p.y;
    }
    reference_quad(picture, x, y, reference_faces[f].colour, add);
}

// The solid frame k: the faces turned toward the viewer, painted farthest
// first, or in face order when `depth_order` is false.
inline Picture reference_solid_frame(int k, bool depth_order = true) {
    place_cube_for_frame(k);
    std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
    std::array<int, 6> depth{};
    for (int f = 0; f < 6; ++f)
        for (int corner : reference_faces[f].corners) depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
    if (depth_order)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return depth[static_cast<std::size_t>(a)] > depth[static_cast<std::size_t>(b)];
        });
    Picture picture(picture_bytes, 0);
    for (int f : order) {
        const ScreenPoint p1 = screen_points[reference_faces[f].corners[0]];
        const ScreenPoint p2 = screen_points[reference_faces[f].corners[1]];
        const ScreenPoint p3 = screen_points[reference_faces[f].corners[2]];
        const int turn = (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
        if (turn < 0) reference_face(picture, f, false);
    }
    return picture;
}

// The glenz frame k: all six faces added.
inline Picture reference_glenz_frame(int k) {
    place_cube_for_frame(k);
    Picture picture(picture_bytes, 0);
    for (int f = 0; f < 6; ++f) reference_face(picture, f, true);
    return picture;
}

}  // namespace kalvorin::testing
