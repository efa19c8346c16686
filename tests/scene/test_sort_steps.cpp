// The depth sort as steps and the faces drawn one at a time: the procedures
// sort_faces, draw_solid_faces and draw_glenz_faces are made of.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "display/surface.h"
#include "geometry/trig.h"
#include "pc/pc.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin {
namespace {

using Six = std::array<int, 6>;

// One comparison of the sort, as the rules say it goes: the pair at
// positions j and j + 1 is exchanged when the second is strictly deeper, and
// the scan then starts again from the first pair.
struct Comparison {
    int j;
    bool exchanged;
};

// The comparisons a bubble sort with restart makes, worked out on plain ints.
std::vector<Comparison> expected_comparisons(Six depth, Six& order) {
    order = {1, 2, 3, 4, 5, 6};
    std::vector<Comparison> made;
    int j = 1;
    while (j < 6) {
        const bool out_of_order = depth[static_cast<std::size_t>(j)] > depth[static_cast<std::size_t>(j - 1)];
        made.push_back({j, out_of_order});
        if (out_of_order) {
            std::swap(depth[static_cast<std::size_t>(j)], depth[static_cast<std::size_t>(j - 1)]);
            std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j - 1)]);
            j = 1;
        } else {
            ++j;
        }
    }
    return made;
}

TEST(SortSteps, EachStepIsOneComparisonAndAnExchangeRestartsTheScan) {
    const Six cases[] = {
        {0, 0, 0, 0, 0, 0},
        {6, 5, 4, 3, 2, 1},
        {1, 2, 3, 4, 5, 6},  // the most exchanges: every face moves to the front
        {-10, -20, 30, 0, 0, 0},
        {-200, 0, 200, 0, 0, 0},
        {-32768, 32767, -1, 0, 32767, -32768},
    };
    for (const Six& depths : cases) {
        Six order{};
        const std::vector<Comparison> expected = expected_comparisons(depths, order);
        for (int f = 1; f <= face_count; ++f) face_depth[f] = static_cast<std::int16_t>(depths[f - 1]);
        for (int i = 1; i <= face_count; ++i) draw_order[i] = 0;
        std::int16_t j = start_sort();
        for (int i = 1; i <= face_count; ++i) ASSERT_EQ(draw_order[i], i);
        std::size_t made = 0;
        while (j < face_count) {
            ASSERT_LT(made, expected.size()) << "more comparisons than the rules make";
            EXPECT_EQ(j, expected[made].j) << "comparison " << made;
            const std::int16_t before = draw_order[j];
            j = sort_step(j);
            EXPECT_EQ(draw_order[expected[made].j] != before, expected[made].exchanged) << "comparison " << made;
            EXPECT_EQ(j, expected[made].exchanged ? 1 : expected[made].j + 1) << "comparison " << made;
            ++made;
        }
        EXPECT_EQ(made, expected.size());
        for (int i = 1; i <= face_count; ++i) EXPECT_EQ(draw_order[i], order[static_cast<std::size_t>(i - 1)]);
    }
}

// The faces one at a time, in the order of the loops, make the same picture
// as the loops, at every angle of a cycle.
class FaceSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        build_trig_table();
        init_cube();
    }
    std::vector<std::uint8_t> plane(Surface s) { return {pc::plane_at(s), pc::plane_at(s) + plane_bytes}; }
    // Two planes that nothing else uses (the machine's spare plane is shared,
    // so one of them is copied out before the other is drawn).
    static constexpr Surface target = 0xF000;
};

TEST_F(FaceSteps, OneFaceAtATimeMakesTheSamePictureAsTheLoop) {
    for (int k = 0; k < 360; k += 7) {
        rotate_model(static_cast<std::int16_t>(2 * k % 360), static_cast<std::int16_t>(4 * k % 360),
                     static_cast<std::int16_t>(k));
        project_model();
        sort_faces();
        for (const bool glenz : {false, true}) {
            clear_surface(0, target);
            if (glenz)
                draw_glenz_faces(target);
            else
                draw_solid_faces(target);
            const std::vector<std::uint8_t> whole = plane(target);
            clear_surface(0, target);
            for (std::int16_t i = 1; i <= face_count; ++i) {
                if (glenz)
                    draw_glenz_face(i, target);
                else
                    draw_solid_face(i, target);
            }
            ASSERT_EQ(plane(target), whole) << "angle step " << k << (glenz ? " glenz" : " solid");
        }
    }
}

// A face turned away is left out by its step alone, a face turned toward the
// viewer is filled in its colour.
TEST_F(FaceSteps, ASolidStepLeavesOutATurnedAwayFace) {
    rotate_model(0, 0, 0);
    project_model();
    sort_faces();
    // At (0, 0, 0) face 1 alone faces the viewer; face 3 is behind it.
    ASSERT_LT(face_turn(1), 0);
    ASSERT_GE(face_turn(3), 0);
    for (std::int16_t i = 1; i <= face_count; ++i) {
        clear_surface(0, target);
        draw_solid_face(i, target);
        const std::uint8_t centre = pc::plane_at(target)[100 * plane_width + 160];
        EXPECT_EQ(centre, draw_order[i] == 1 ? 3 : 0) << "position " << i << " holds face " << draw_order[i];
    }
}

}  // namespace
}  // namespace kalvorin
