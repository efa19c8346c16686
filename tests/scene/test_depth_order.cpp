// The depth order as the picture shows it: every solid frame of the cycle
// against the same frame painted the plain way (reference_picture.h), the
// faces farthest first. Where two visible faces share an edge, both fills
// reach its pixels and the face drawn later keeps them; so a face drawn out
// of depth order changes the pixels along that edge.
#include <gtest/gtest.h>

#include <cstdint>

#include "display/surface.h"
#include "geometry/trig.h"
#include "pc/pc.h"
#include "support/reference_picture.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin {
namespace {

using testing::Picture;

class DepthOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_trig_table(); }
    void SetUp() override { init_cube(); }

    // Frame k as the program draws it, into the display memory.
    static Picture program_solid_frame(int k) {
        clear_surface(0, display_memory);
        testing::place_cube_for_frame(k);
        sort_faces();
        draw_solid_faces(display_memory);
        const std::uint8_t* plane = pc::plane_at(display_memory);
        return Picture(plane, plane + plane_bytes);
    }
};

int differing_pixels(const Picture& a, const Picture& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

TEST_F(DepthOrder, EverySolidFrameIsPaintedFarthestFaceFirst) {
    int frames_where_order_shows = 0;
    for (int k = 0; k < 360; ++k) {
        const Picture expected = testing::reference_solid_frame(k);
        const Picture drawn = program_solid_frame(k);
        const int wrong = differing_pixels(drawn, expected);
        ASSERT_EQ(wrong, 0) << "frame " << k << ": " << wrong << " pixels differ from the farthest-first painting";
        if (differing_pixels(expected, testing::reference_solid_frame(k, false)) != 0) ++frames_where_order_shows;
    }
    // The comparison tells the orders apart: in 152 of the 360 frames the
    // faces' number order paints another picture.
    EXPECT_EQ(frames_where_order_shows, 152);
}

}  // namespace
}  // namespace kalvorin
