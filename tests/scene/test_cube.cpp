// The cube model and the scene state of each frame of the animation cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <set>
#include <utility>

#include "geometry/project.h"
#include "geometry/rotate.h"
#include "geometry/trig.h"
#include "scene/cube.h"

namespace kalvorin {
namespace {

class CubeModel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_trig_table(); }
    void SetUp() override { init_cube(); }

    // The angles of frame k of the cycle.
    static void angles_of_frame(int k, std::int16_t& ax, std::int16_t& ay, std::int16_t& az) {
        ax = static_cast<std::int16_t>((2 * k) % 360);
        ay = static_cast<std::int16_t>((4 * k) % 360);
        az = static_cast<std::int16_t>(k % 360);
    }
};

TEST_F(CubeModel, ModelVerticesAndFaces) {
    const Vertex vertices[] = {{-50, -50, -50}, {50, -50, -50}, {-50, 50, -50}, {50, 50, -50},
                               {-50, -50, 50},  {50, -50, 50},  {-50, 50, 50},  {50, 50, 50}};
    for (int v = 1; v <= vertex_count; ++v) {
        EXPECT_EQ(model_vertices[v].x, vertices[v - 1].x) << v;
        EXPECT_EQ(model_vertices[v].y, vertices[v - 1].y) << v;
        EXPECT_EQ(model_vertices[v].z, vertices[v - 1].z) << v;
    }
    const Face table[] = {{1, 2, 4, 3, 3},  {2, 6, 8, 4, 6},  {5, 7, 8, 6, 9},
                          {1, 3, 7, 5, 12}, {1, 5, 6, 2, 15}, {3, 4, 8, 7, 18}};
    int colour_sum = 0;
    for (int f = 1; f <= face_count; ++f) {
        EXPECT_EQ(faces[f].corner1, table[f - 1].corner1) << f;
        EXPECT_EQ(faces[f].corner2, table[f - 1].corner2) << f;
        EXPECT_EQ(faces[f].corner3, table[f - 1].corner3) << f;
        EXPECT_EQ(faces[f].corner4, table[f - 1].corner4) << f;
        EXPECT_EQ(faces[f].colour, table[f - 1].colour) << f;
        colour_sum += faces[f].colour;
    }
    EXPECT_EQ(colour_sum, 63);
}

// All faces are wound alike: (B - A) x (C - A) of the first three corners
// points into the cube, and the four corners of a face share one coordinate.
TEST_F(CubeModel, FacesAreWoundInwards) {
    for (int f = 1; f <= face_count; ++f) {
        const Vertex& a = model_vertices[faces[f].corner1];
        const Vertex& b = model_vertices[faces[f].corner2];
        const Vertex& c = model_vertices[faces[f].corner3];
        const Vertex& d = model_vertices[faces[f].corner4];
        const int ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
        const int wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
        const int nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        // The centre is the origin, so the inward direction is -A.
        EXPECT_GT(nx * -a.x + ny * -a.y + nz * -a.z, 0) << f;
        // corner1 and corner3 are diagonally opposite: they differ in two coordinates.
        EXPECT_EQ((a.x != c.x) + (a.y != c.y) + (a.z != c.z), 2) << f;
        EXPECT_EQ((b.x != d.x) + (b.y != d.y) + (b.z != d.z), 2) << f;
    }
}

TEST_F(CubeModel, SecondInitChangesNothing) {
    Vertex vertices[vertex_count + 1];
    Face face_table[face_count + 1];
    std::memcpy(vertices, model_vertices, sizeof vertices);
    std::memcpy(face_table, faces, sizeof face_table);
    init_cube();
    EXPECT_EQ(std::memcmp(vertices, model_vertices, sizeof vertices), 0);
    EXPECT_EQ(std::memcmp(face_table, faces, sizeof face_table), 0);
}

TEST_F(CubeModel, AtZeroAnglesTheModelIsUnturned) {
    rotate_model(0, 0, 0);
    for (int v = 1; v <= vertex_count; ++v) {
        EXPECT_EQ(rotated_vertices[v].x, model_vertices[v].x) << v;
        EXPECT_EQ(rotated_vertices[v].y, model_vertices[v].y) << v;
        EXPECT_EQ(rotated_vertices[v].z, model_vertices[v].z) << v;
    }
    const std::int16_t depths[] = {-200, 0, 200, 0, 0, 0};
    for (int f = 1; f <= face_count; ++f) EXPECT_EQ(face_depth[f], depths[f - 1]) << f;

    project_model();
    const ScreenPoint points[] = {{93, 33},  {227, 33}, {93, 167},  {227, 167},
                                  {120, 60}, {200, 60}, {120, 140}, {200, 140}};
    for (int v = 1; v <= vertex_count; ++v) {
        EXPECT_EQ(screen_points[v].x, points[v - 1].x) << v;
        EXPECT_EQ(screen_points[v].y, points[v - 1].y) << v;
    }
}

// The first frame after (0, 0, 0) turns vertex 1 by (2, 4, 1).
TEST_F(CubeModel, RotateModelPassesTheAnglesInOrder) {
    rotate_model(2, 4, 1);
    EXPECT_EQ(rotated_vertices[1].x, -53);
    EXPECT_EQ(rotated_vertices[1].y, -49);
    EXPECT_EQ(rotated_vertices[1].z, -49);
}

// rounded_quotient(a, b): a / b to the nearest integer, halves away from zero.
std::int32_t rounded_quotient(std::int32_t a, std::int32_t b) {
    const std::int32_t magnitude = ((a < 0 ? -a : a) * 2 + b) / (2 * b);
    return a < 0 ? -magnitude : magnitude;
}

bool quotient_is_half(std::int32_t a, std::int32_t b) { return (2 * a) % b == 0 && a % b != 0; }

// The rotation of one point computed in 32 bits, so that nothing wraps:
// floor(t * v / 16384) for each product, y axis, then x, then z.
Vertex rotate_wide(int ax, int ay, int az, const Vertex& p) {
    auto product = [](int t, int v) { return (t * v) >> 14; };
    const TrigEntry& ey = trig_table[ay];
    const TrigEntry& ex = trig_table[ax];
    const TrigEntry& ez = trig_table[az];
    const int x1 = product(ey.cosine, p.x) + product(ey.sine, p.z);
    const int z1 = product(-ey.sine, p.x) + product(ey.cosine, p.z);
    const int y2 = product(ex.cosine, p.y) - product(ex.sine, z1);
    const int z2 = product(ex.sine, p.y) + product(ex.cosine, z1);
    const int x3 = product(ez.cosine, x1) - product(ez.sine, y2);
    const int y3 = product(ez.sine, x1) + product(ez.cosine, y2);
    EXPECT_EQ(x3, static_cast<std::int16_t>(x3));
    EXPECT_EQ(y3, static_cast<std::int16_t>(y3));
    EXPECT_EQ(z2, static_cast<std::int16_t>(z2));
    return {static_cast<std::int16_t>(x3), static_cast<std::int16_t>(y3), static_cast<std::int16_t>(z2)};
}

// Every frame of the 360-frame cycle stays within the bounds the drawing
// relies on: coordinates, depth sums and screen points.
TEST_F(CubeModel, WholeCycleStaysInRange) {
    int min_z = 0, max_z = 0;
    int min_depth = 0, max_depth = 0;
    int min_column = 320, max_column = 0, min_row = 200, max_row = 0;
    std::set<std::pair<int, int>> x_halves, y_halves;
    for (int k = 0; k < 360; ++k) {
        std::int16_t ax, ay, az;
        angles_of_frame(k, ax, ay, az);
        rotate_model(ax, ay, az);
        project_model();
        for (int v = 1; v <= vertex_count; ++v) {
            const Vertex& r = rotated_vertices[v];
            // Equal to the rotation in 32 bits: no 16-bit sum wrapped.
            const Vertex wide = rotate_wide(ax, ay, az, model_vertices[v]);
            EXPECT_EQ(r.x, wide.x) << "frame " << k << " vertex " << v;
            EXPECT_EQ(r.y, wide.y) << "frame " << k << " vertex " << v;
            EXPECT_EQ(r.z, wide.z) << "frame " << k << " vertex " << v;
            for (int c : {r.x, r.y, r.z}) {
                EXPECT_GE(c, -88) << "frame " << k << " vertex " << v;
                EXPECT_LE(c, 88) << "frame " << k << " vertex " << v;
            }
            min_z = std::min(min_z, int{r.z});
            max_z = std::max(max_z, int{r.z});

            // The screen point is the exact quotient, rounded in integers.
            const std::int32_t denominator = 200 + r.z;
            const ScreenPoint& p = screen_points[v];
            EXPECT_EQ(p.x, 160 + rounded_quotient(r.x * 200, denominator)) << "frame " << k << " vertex " << v;
            EXPECT_EQ(p.y, 100 + rounded_quotient(r.y * 200, denominator)) << "frame " << k << " vertex " << v;
            if (quotient_is_half(r.x * 200, denominator)) x_halves.insert({r.x, r.z});
            if (quotient_is_half(r.y * 200, denominator)) y_halves.insert({r.y, r.z});
            min_column = std::min(min_column, int{p.x});
            max_column = std::max(max_column, int{p.x});
            min_row = std::min(min_row, int{p.y});
            max_row = std::max(max_row, int{p.y});
        }
        for (int f = 1; f <= face_count; ++f) {
            // The same sum in 32 bits: equal means no 16-bit sum wrapped.
            const std::int32_t wide = std::int32_t{rotated_vertices[faces[f].corner1].z} +
                                      rotated_vertices[faces[f].corner2].z + rotated_vertices[faces[f].corner3].z +
                                      rotated_vertices[faces[f].corner4].z;
            EXPECT_EQ(face_depth[f], wide) << "frame " << k << " face " << f;
            min_depth = std::min(min_depth, int{face_depth[f]});
            max_depth = std::max(max_depth, int{face_depth[f]});
        }
    }
    EXPECT_GE(min_z, -87);
    EXPECT_LE(max_z, 85);
    EXPECT_GE(min_depth, -204);
    EXPECT_LE(max_depth, 200);
    EXPECT_GE(min_column, 63);
    EXPECT_LE(max_column, 257);
    EXPECT_GE(min_row, 2);
    EXPECT_LE(max_row, 196);
    // Halfway quotients occur among the projected points: distinct
    // (coordinate, depth) pairs, for columns, rows and both together.
    EXPECT_EQ(x_halves.size(), 14u);
    EXPECT_EQ(y_halves.size(), 7u);
    std::set<std::pair<int, int>> all = x_halves;
    all.insert(y_halves.begin(), y_halves.end());
    EXPECT_EQ(all.size(), 17u);
}

}  // namespace
}  // namespace kalvorin
