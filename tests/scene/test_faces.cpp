// Drawing the cube's faces: the depth order, the back-face test, and the solid
// and glenz pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numeric>
#include <set>
#include <string>

#include "display/surface.h"
#include "geometry/trig.h"
#include "pc/pc.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin {
namespace {

using Six = std::array<std::int16_t, 6>;

// Faces are numbered from 1 while the array counts from 0, so depths[0] goes to face 1. sort_faces
// rearranges face_depth itself, so this has to run before every sort that is to start from known
// depths.
void set_depths(const Six& depths) {
    for (int f = 1; f <= face_count; ++f) face_depth[f] = depths[static_cast<std::size_t>(f - 1)];
}

Six order_now() {
    Six order{};
    for (int i = 1; i <= face_count; ++i) order[static_cast<std::size_t>(i - 1)] = draw_order[i];
    return order;
}

// Before a sort, face_depth is indexed by face number; afterwards it is indexed by drawing
// position, because the depths move together with the faces.
Six depths_now() {
    Six depths{};
    for (int i = 1; i <= face_count; ++i) depths[static_cast<std::size_t>(i - 1)] = face_depth[i];
    return depths;
}

// depths is listed by face number, while order and sorted are listed by drawing position:
// sorted[i] is the depth of face order[i].
struct SortCase {
    Six depths, order, sorted;
};

TEST(SortFaces, PutsTheFarthestFirstAndComparesAMovedFaceAgain) {
    // The last row holds both 16-bit extremes. The depths have to be compared directly there,
    // since 32767 - (-32768) = 65535 does not fit in 16 bits and would read back as -1, reversing
    // the result.
    const SortCase cases[] = {
        {{-200, 0, 200, 0, 0, 0}, {3, 2, 4, 5, 6, 1}, {200, 0, 0, 0, 0, -200}},
        // The farther face brought to position 2 is compared again with 1.
        {{-10, -20, 30, 0, 0, 0}, {3, 4, 5, 6, 1, 2}, {30, 0, 0, 0, -10, -20}},
        {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0}},
        {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, {6, 5, 4, 3, 2, 1}},
        {{-32768, 32767, -1, 0, 32767, -32768}, {2, 5, 4, 3, 1, 6}, {32767, 32767, 0, -1, -32768, -32768}},
    };
    for (const SortCase& c : cases) {
        set_depths(c.depths);
        sort_faces();
        EXPECT_EQ(order_now(), c.order);
        EXPECT_EQ(depths_now(), c.sorted);
    }
}

// The result is the stable sort of faces 1-6 by descending depth, checked on
// every pattern of three depth values.
TEST(SortFaces, IsTheStableSortByDescendingDepth) {
    // There are 3^6 = 729 patterns, and each base-3 digit of the number gives one face its depth:
    // 0, 1, 2 become -100, 0, 100. Pattern 5 has the digits 2, 1, 0, 0, 0, 0, lowest first, so
    // face 1 gets 100, face 2 gets 0 and the others -100.
    for (int pattern = 0; pattern < 729; ++pattern) {
        Six depths{};
        for (int f = 0, p = pattern; f < 6; ++f, p /= 3)
            depths[static_cast<std::size_t>(f)] = static_cast<std::int16_t>(p % 3 * 100 - 100);
        Six expected_order = {1, 2, 3, 4, 5, 6};
        // The strict > makes equal depths compare as equivalent, so the stable sort leaves those
        // faces in ascending number order.
        std::stable_sort(expected_order.begin(), expected_order.end(), [&](std::int16_t a, std::int16_t b) {
            return depths[static_cast<std::size_t>(a - 1)] > depths[static_cast<std::size_t>(b - 1)];
        });
        set_depths(depths);
        sort_faces();
        ASSERT_EQ(order_now(), expected_order) << "pattern " << pattern;
        for (int i = 0; i < 6; ++i) {
            const auto face = static_cast<std::size_t>(expected_order[static_cast<std::size_t>(i)] - 1);
            ASSERT_EQ(face_depth[i + 1], depths[face]) << "pattern " << pattern;
        }
    }
}

// The cube on a heap plane that the address checks of the test build fence.
class FaceDrawing : public ::testing::Test {
protected:
    // The table is built once for the suite, before any test calls rotate_model, which depends on
    // it.
    static void SetUpTestSuite() { build_trig_table(); }

    // The model is set up again for each test because one of them overwrites entries of faces, and
    // those changes must not reach the next test.
    void SetUp() override {
        init_cube();
        block_ = pc::heap_get(plane_bytes);
        target_ = block_.segment;
        plane_ = pc::plane_at(target_);
        clear();
    }

    void TearDown() override { pc::heap_free(block_, plane_bytes); }

    // Glenz drawing adds to the bytes already in the plane, so a plane that is not zeroed first
    // would carry the previous picture into the new sums.
    void clear() { std::fill_n(plane_, plane_bytes, std::uint8_t{0}); }

    // The scene of frame k of the animation cycle, projected.
    static void show_frame(int k) {
        // Each angle wraps on its own: frame 100 has the angles 200, 40 and 100. The projection
        // must come after the rotation, as it works from the rotated vertices.
        rotate_model(static_cast<std::int16_t>((2 * k) % 360), static_cast<std::int16_t>((4 * k) % 360),
                     static_cast<std::int16_t>(k % 360));
        project_model();
    }

    // Rows are 320 bytes long, so (15, 20) is byte 20 * 320 + 15 = 6415. The coordinates are not
    // checked; callers keep x in 0..319 and y in 0..199.
    std::uint8_t at(int x, int y) const { return plane_[y * 320 + x]; }

    Surface target_ = 0;
    std::uint8_t* plane_ = nullptr;

private:
    pc::FarPointer block_{};
};

// A negative turn means the face is toward the viewer. Face 1 has its first three corners at (93,
// 33), (227, 33) and (227, 167), giving 134 * -134 - 0 * -134 = -17956. It is the only negative
// value here.
TEST_F(FaceDrawing, TurnAtTheStartingAngles) {
    show_frame(0);
    const std::int16_t expected[] = {-17956, 2160, 6400, 3618, 2160, 3618};
    for (int f = 1; f <= face_count; ++f) EXPECT_EQ(face_turn(f), expected[f - 1]) << "face " << f;
}

// The test is computed in 16 bits: products beyond them wrap.
TEST_F(FaceDrawing, TurnWrapsIn16Bits) {
    screen_points[1] = {0, 0};
    screen_points[2] = {200, 0};
    screen_points[4] = {200, 200};   // corner3 of face 1
    EXPECT_EQ(face_turn(1), 25536);  // 200 * -200 = -40000, read back as 25536
    // Here the product is 200 * -150 = -30000, which still fits in 16 bits, so the sign survives.
    // In the case above the wrap turned a negative result positive, which would hide a face that
    // is toward the viewer.
    screen_points[4] = {-100, 150};
    EXPECT_EQ(face_turn(1), -30000);
}

TEST_F(FaceDrawing, SolidPictureAtTheStartingAngles) {
    show_frame(0);
    sort_faces();
    draw_solid_faces(target_);
    int filled = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            // Both borders belong to the square, so it is 227 - 93 + 1 = 135 pixels wide and
            // equally high, which gives the 18225 counted below. Only face 1, of colour 3, passes
            // the back-face test at these angles.
            const bool front = x >= 93 && x <= 227 && y >= 33 && y <= 167;
            ASSERT_EQ(at(x, y), front ? 3 : 0) << "(" << x << ", " << y << ")";
            filled += front;
        }
    }
    EXPECT_EQ(filled, 18225);
}

// A face whose first three corners lie on one line is not drawn, whatever its
// fourth corner.
TEST_F(FaceDrawing, FaceWithZeroTurnIsNotDrawn) {
    screen_points[1] = {10, 10};
    screen_points[2] = {20, 10};
    screen_points[4] = {30, 10};
    screen_points[3] = {20, 40};
    ASSERT_EQ(face_turn(1), 0);
    // Face 1 takes all six positions so that no other face, with points left from elsewhere, can
    // mark the plane. sort_faces is not called, as it would renumber draw_order.
    for (int i = 1; i <= face_count; ++i) draw_order[i] = 1;
    draw_solid_faces(target_);
    EXPECT_TRUE(std::all_of(plane_, plane_ + plane_bytes, [](std::uint8_t b) { return b == 0; }));
}

// Faces of equal depth are drawn in ascending face order: where two faces
// overlap, the one with the higher number keeps the pixels.
TEST_F(FaceDrawing, EqualDepthsDrawInFaceOrder) {
    // Faces 1 and 2 as two overlapping squares, both turned toward the viewer.
    const ScreenPoint points[] = {{}, {10, 10}, {30, 10}, {10, 30}, {30, 30}, {20, 10}, {40, 10}, {20, 30}, {40, 30}};
    std::copy(std::begin(points), std::end(points), screen_points);
    faces[2] = {5, 6, 8, 7, 6};
    // These corners run the other way round: (10, 10), (10, 30), (30, 30) give 0 - 20 * -20 = 400,
    // which is not negative, so the four faces leave the picture to faces 1 and 2.
    faces[3] = faces[4] = faces[5] = faces[6] = {1, 3, 4, 2, 0};  // turned away
    ASSERT_LT(face_turn(1), 0);
    ASSERT_LT(face_turn(2), 0);
    ASSERT_GE(face_turn(3), 0);
    set_depths({0, 0, 0, 0, 0, 0});
    sort_faces();
    draw_solid_faces(target_);
    // Face 1 covers columns 10 to 30 and face 2 columns 20 to 40, edges included. Column 15
    // belongs to face 1 alone, 25 and 30 to both, and 35 to face 2 alone. The shared pixels hold 6
    // and not 9, since solid drawing replaces what is there.
    EXPECT_EQ(at(15, 20), 3);
    EXPECT_EQ(at(25, 20), 6);
    EXPECT_EQ(at(30, 20), 6);
    EXPECT_EQ(at(35, 20), 6);
}

// The picture of the six faces added together at angles (0, 0, 0): the front
// square over the back square, with the four side faces between them.
TEST_F(FaceDrawing, GlenzPictureAtTheStartingAngles) {
    // No sort is needed before the glenz drawing, because a sum of colours does not depend on the
    // order in which the faces are added.
    show_frame(0);
    draw_glenz_faces(target_);

    // Corners of the front square (93..227, 33..167) and the back square
    // (120..200, 60..140).
    const std::map<std::pair<int, int>, int> corners = {
        {{120, 60}, 39}, {{200, 60}, 33}, {{120, 140}, 42}, {{200, 140}, 36},
        {{93, 33}, 30},  {{227, 33}, 24}, {{93, 167}, 33},  {{227, 167}, 27},
    };
    struct Region {
        int pixels = 0;
        int wrong = 0;
    };
    std::map<std::string, Region> regions;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::string name;
            int want = 0;
            const bool in_front = x >= 93 && x <= 227 && y >= 33 && y <= 167;
            const bool in_back = x >= 120 && x <= 200 && y >= 60 && y <= 140;
            // Distances from each side of the front square; the diagonal edges
            // run 27 pixels from its corners to those of the back square.
            const int from_left = x - 93, from_right = 227 - x, from_top = y - 33, from_bottom = 167 - y;
            if (!in_front) {
                name = "outside";
            } else if (corners.count({x, y}) != 0) {
                // Corners are tested before the sides and diagonals because they lie on those
                // lines too. At (120, 60) four faces meet, 1, 3, 4 and 5, so the pixel holds 3 + 9
                // + 12 + 15 = 39.
                name = "corners";
                want = corners.at({x, y});
            } else if (in_back) {
                // Faces 1 and 3 cover the whole back square, giving 3 + 9 = 12. On its border one
                // side face is added, because fills include their edges: the left side is 12 + 12
                // = 24.
                if (x > 120 && x < 200 && y > 60 && y < 140) {
                    name = "inside the back square", want = 12;
                } else if (x == 120) {
                    name = "back left side", want = 24;
                } else if (x == 200) {
                    name = "back right side", want = 18;
                } else if (y == 60) {
                    name = "back top side", want = 27;
                } else {
                    name = "back bottom side", want = 30;
                }
            } else if (from_left == from_top && from_top < 27) {
                name = "top left diagonal", want = 3 + 12 + 15;  // faces 1, 4, 5
            } else if (from_right == from_top && from_top < 27) {
                name = "top right diagonal", want = 3 + 6 + 15;  // faces 1, 2, 5
            } else if (from_left == from_bottom && from_bottom < 27) {
                name = "bottom left diagonal", want = 3 + 12 + 18;  // faces 1, 4, 6
            } else if (from_right == from_bottom && from_bottom < 27) {
                name = "bottom right diagonal", want = 3 + 6 + 18;  // faces 1, 2, 6
            } else {
                // What is left is the ring between the squares, where one side face lies under
                // face 1: the right band is 3 + 6 = 9. Two equal nearest distances cannot occur
                // here, as those pixels were taken by the corners and diagonals.
                const int nearest = std::min({from_left, from_right, from_top, from_bottom});
                if (nearest == from_right) {
                    name = "right band", want = 9;
                } else if (nearest == from_left) {
                    name = "left band", want = 15;
                } else if (nearest == from_top) {
                    name = "top band", want = 18;
                } else {
                    name = "bottom band", want = 21;
                }
            }
            Region& region = regions[name];
            ++region.pixels;
            // Every wrong pixel is counted, but only the first three of a region are reported, so
            // a broken fill does not flood the output.
            if (at(x, y) != want && ++region.wrong <= 3) {
                ADD_FAILURE() << name << ": (" << x << ", " << y << ") holds " << int{at(x, y)} << ", expected "
                              << want;
            }
        }
    }
    for (const auto& [name, region] : regions) EXPECT_EQ(region.wrong, 0) << name;
    // The strict bounds leave columns 121 to 199 and rows 61 to 139, 79 of each. These counts
    // guard the classification itself: a region that came out empty would otherwise pass with no
    // wrong pixels.
    EXPECT_EQ(regions["inside the back square"].pixels, 79 * 79);
    EXPECT_EQ(regions["corners"].pixels, 8);
    for (const char* side : {"back left side", "back right side", "back top side", "back bottom side"}) {
        EXPECT_EQ(regions[side].pixels, 79) << side;
    }
    for (const char* diagonal :
         {"top left diagonal", "top right diagonal", "bottom left diagonal", "bottom right diagonal"}) {
        EXPECT_EQ(regions[diagonal].pixels, 26) << diagonal;
    }
    for (const char* band : {"left band", "right band", "top band", "bottom band"}) {
        EXPECT_GT(regions[band].pixels, 0) << band;
    }
    EXPECT_EQ(regions["outside"].pixels, 64000 - 135 * 135);
}

// Over the whole cycle of 360 frames.
TEST_F(FaceDrawing, BackFaceTestOverTheCycle) {
    for (int k = 0; k < 360; ++k) {
        show_frame(k);
        int visible = 0;
        for (int f = 1; f <= face_count; ++f) {
            const ScreenPoint p1 = screen_points[faces[f].corner1];
            const ScreenPoint p2 = screen_points[faces[f].corner2];
            const ScreenPoint p3 = screen_points[faces[f].corner3];
            // The turn is worked out again in 32 bits, where these products cannot overflow. With
            // both products and their difference below 22000 in size, the 16-bit result of
            // face_turn must equal it, and its sign can be relied on throughout the cycle.
            const std::int32_t a = (std::int32_t{p2.x} - p1.x) * (std::int32_t{p1.y} - p3.y);
            const std::int32_t b = (std::int32_t{p2.y} - p1.y) * (std::int32_t{p1.x} - p3.x);
            const std::int32_t n = a - b;
            ASSERT_LT(std::abs(a), 22000) << "frame " << k << " face " << f;
            ASSERT_LT(std::abs(b), 22000) << "frame " << k << " face " << f;
            ASSERT_LT(std::abs(n), 22000) << "frame " << k << " face " << f;
            ASSERT_NE(n, 0) << "frame " << k << " face " << f;
            ASSERT_EQ(face_turn(f), n) << "frame " << k << " face " << f;
            visible += n < 0;
        }
        // A cube seen from outside shows at least one face and at most three, since of two
        // opposite faces at most one can be toward the viewer.
        EXPECT_GE(visible, 1) << "frame " << k;
        EXPECT_LE(visible, 3) << "frame " << k;
    }
}

TEST_F(FaceDrawing, GlenzValuesOverTheCycle) {
    std::set<int> seen;
    for (int k = 0; k < 360; ++k) {
        show_frame(k);
        clear();
        draw_glenz_faces(target_);
        // The flags gather one frame's values first, so the set receives each value at most once
        // per frame instead of once for each pixel.
        std::array<bool, 256> present{};
        for (int i = 0; i < plane_bytes; ++i) present[plane_[i]] = true;
        for (int v = 0; v < 256; ++v) {
            if (present[static_cast<std::size_t>(v)]) seen.insert(v);
        }
    }
    // The colours are all multiples of 3, so their sums are too. The smallest sum of two different
    // faces is 3 + 6 = 9, and all six together make 63, so no byte can wrap.
    std::set<int> expected = {0};
    for (int v = 9; v <= 54; v += 3) expected.insert(v);
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace kalvorin
