// The overlays of the cube's geometry against independent calculations: the
// face outlines on the filled faces' borders, the back-face test worked out
// in plain ints, the painter's order worked out with a plain stable sort, the
// projection worked out in plain arithmetic; and the canvas's crisp marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "front_ends/study/study_canvas.h"
#include "front_ends/study/study_facts.h"
#include "overlay_support.h"

namespace kalvorin::testing {
namespace {

// A face's filled border: the border of the pixels its fill covers, filled
// alone the plain way (a face drawn later may cover part of it in the frame).
// The labels, which may lie over any part of the outlines, are left off.
TEST(FacesOverlay, TheSeenFacesOutlinesLieOnTheFilledFacesBordersInEverySolidFrame) {
    const Timeline& timeline = default_run();
    int worst = 0;
    for (TimelinePosition n = 0; n < 360; ++n) {
        const StudyView view = view_of(timeline, n, overlay_faces, 640, 480, {160, 100}, false);
        place_cube_for_frame(static_cast<int>(n));
        // The border pixels of each seen face: its own, with a neighbour that is not.
        std::array<std::vector<bool>, 6> borders;
        for (int f = 0; f < 6; ++f) {
            if (plain_turn(f) >= 0) continue;
            Picture alone(picture_bytes, 0);
            reference_face(alone, f, false);
            const auto face_at = [&](int x, int y) {
                return x >= 0 && x < 320 && y >= 0 && y < 200 && alone[static_cast<std::size_t>(y * 320 + x)] != 0;
            };
            std::vector<bool>& border = borders[static_cast<std::size_t>(f)];
            border.assign(picture_bytes, false);
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 320; ++x)
                    if (face_at(x, y))
                        for (int d = 0; d < 9; ++d)
                            if (!face_at(x + d % 3 - 1, y + d / 3 - 1))
                                border[static_cast<std::size_t>(y * 320 + x)] = true;
        }
        // (A face seen almost edge-on may have all its few pixels' outline
        // covered by its neighbours'; the frame's seen faces together do not.)
        int drawn = 0;
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x) {
                const Rgb32 pixel = view.pixels[static_cast<std::size_t>(y * view.width + x)];
                const auto outline =
                    std::find(std::begin(face_outline_colours) + 1, std::end(face_outline_colours), pixel);
                if (outline == std::end(face_outline_colours)) continue;
                const std::vector<bool>& border =
                    borders[static_cast<std::size_t>(outline - std::begin(face_outline_colours) - 1)];
                if (border.empty()) continue;  // a face turned away: dashed, and not filled
                ++drawn;
                // The frame pixel the view pixel falls in, and the nearest
                // border pixel of its face to it.
                const int fx = frame_column(view.picture, x), fy = frame_row(view.picture, y);
                int nearest = 1000;
                for (int by = std::max(fy - 3, 0); by <= std::min(fy + 3, 199); ++by)
                    for (int bx = std::max(fx - 3, 0); bx <= std::min(fx + 3, 319); ++bx)
                        if (border[static_cast<std::size_t>(by * 320 + bx)])
                            nearest = std::min(nearest, std::max(std::abs(bx - fx), std::abs(by - fy)));
                worst = std::max(worst, nearest);
                // Within one pixel (in fact on it: the bands lie inside the border pixels).
                ASSERT_LE(nearest, 1) << "frame " << n << " face " << outline - std::begin(face_outline_colours)
                                      << " view pixel " << x << "," << y;
            }
        // (Outlines longer together than the picture is wide.)
        EXPECT_GT(drawn, view.picture.w) << "frame " << n;
    }
    std::printf("the farthest outline pixel from its face's border: %d frame pixels\n", worst);
}

// The outlines are the borders of the regions each face's fill covers: the
// same pixels as each face filled alone the plain way, seen or not.
TEST(FacesOverlay, EachFacesRegionIsThePixelsItsFillCovers) {
    const Timeline& timeline = default_run();
    for (TimelinePosition n = 0; n < 720; n += 3) {
        const FaceRegions regions = face_regions(timeline, n);
        place_cube_for_frame(static_cast<int>(n));
        for (int f = 0; f < 6; ++f) {
            Picture alone(picture_bytes, 0);
            reference_face(alone, f, false);
            for (std::size_t i = 0; i < alone.size(); ++i)
                ASSERT_EQ(regions.faces[f + 1][i] != 0, alone[i] != 0)
                    << "frame " << n << " face " << f + 1 << " pixel " << i;
        }
    }
}

// A region's border drawn at 4x5 view pixels a frame pixel, bands of 2: each
// side of a region pixel that meets the outside gets its band, inside the
// pixel, and nothing else is drawn.
TEST(StudyCanvasBorder, EachOutsideSideOfARegionPixelGetsABandInsideIt) {
    std::vector<std::uint8_t> region(64000, 0);
    const int pixels[][2] = {{10, 10}, {11, 10}, {12, 10}, {10, 11}, {11, 11}, {30, 20}};
    for (const auto& p : pixels) region[static_cast<std::size_t>(p[1] * 320 + p[0])] = 1;
    const auto in = [&](int x, int y) {
        return x >= 0 && y >= 0 && region[static_cast<std::size_t>(y * 320 + x)] != 0;
    };
    for (const bool dashed : {false, true}) {
        StudyCanvas canvas(1280, 1000, 0xFF000000);
        canvas.border(region.data(), {0, 0, 1280, 1000}, 0xFF123456, 2, dashed);
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 130; ++x) {
                const int fx = x / 4, fy = y / 5, sx = x % 4, sy = y % 5;
                bool want = false;
                if (in(fx, fy) && !(dashed && (fx + fy) / 2 % 2 == 1))
                    want = (sx < 2 && !in(fx - 1, fy)) || (sx >= 2 && !in(fx + 1, fy)) || (sy < 2 && !in(fx, fy - 1)) ||
                           (sy >= 3 && !in(fx, fy + 1));
                ASSERT_EQ(canvas.at(x, y), want ? 0xFF123456u : 0xFF000000u)
                    << (dashed ? "dashed " : "") << x << "," << y;
            }
    }
}

TEST(FacesOverlay, EachFaceShowsTheBackFaceTestsValue) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {0, 45, 100, 200, 359, 400}) {
        const StudyView view = view_of(timeline, n, overlay_faces);
        reference_solid_frame(static_cast<int>(n));
        const std::vector<std::string> lines = lines_of(view.text);
        for (int f = 0; f < 6; ++f) {
            const int turn = plain_turn(f);
            const std::string want =
                text_format("face %d: corners %d %d %d %d, turn %d: %s", f + 1, reference_faces[f].corners[0],
                            reference_faces[f].corners[1], reference_faces[f].corners[2], reference_faces[f].corners[3],
                            turn, turn < 0 ? "seen" : "turned away");
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "frame " << n << ": " << want;
        }
    }
}

TEST(OrderOverlay, ItsNumbersAreAPaintersOrderFarthestFirst) {
    const Timeline& timeline = default_run();
    for (TimelinePosition n = 0; n < 360; ++n) {
        const StudyView view = view_of(timeline, n, overlay_order);
        place_cube_for_frame(static_cast<int>(n));
        std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
        std::array<int, 6> depth{};
        for (int f = 0; f < 6; ++f)
            for (int corner : reference_faces[f].corners)
                depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return depth[static_cast<std::size_t>(a)] > depth[static_cast<std::size_t>(b)];
        });
        std::vector<std::string> shown;
        for (const std::string& line : lines_of(view.text))
            if (line.rfind("place ", 0) == 0) shown.push_back(line);
        ASSERT_EQ(shown.size(), 6u) << view.text;
        for (int place = 0; place < 6; ++place) {
            const int f = order[static_cast<std::size_t>(place)];
            EXPECT_EQ(
                shown[static_cast<std::size_t>(place)],
                text_format("place %d: face %d, depth %d, %s", place + 1, f + 1, depth[static_cast<std::size_t>(f)],
                            plain_turn(f) < 0 ? "drawn" : "turned away, left out"))
                << "frame " << n;
        }
    }
}

// round(v * 200 / (200 + z)), halves away from zero, plus the centre.
int plain_projection(int v, int z, int centre) {
    const double exact = v * 200.0 / (200.0 + z);
    return static_cast<int>(exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5)) + centre;
}

TEST(CornersOverlay, ShowsEachCornerRotatedAndProjected) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {0, 17, 100, 250, 359, 360, 555, 719}) {
        const StudyView view = view_of(timeline, n, overlay_corners);
        int shown = 0;
        for (const std::string& line : lines_of(view.text)) {
            int v, x, y, z, column, row;
            if (std::sscanf(line.c_str(), "%d: x %d y %d z %d col %d row %d", &v, &x, &y, &z, &column, &row) != 6)
                continue;
            ++shown;
            EXPECT_EQ(column, plain_projection(x, z, 160)) << "frame " << n << ": " << line;
            EXPECT_EQ(row, plain_projection(y, z, 100)) << "frame " << n << ": " << line;
        }
        EXPECT_EQ(shown, 8) << view.text;
    }
}

TEST(StudyCanvasText, EachFontPixelIsAWholeSquareOfTheColour) {
    for (const int scale : {1, 2, 3}) {
        StudyCanvas canvas(200, 80, 0xFF000000);
        canvas.text(5, 7, "Ag%", 0xFF11AA33, scale);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                bool set = false;
                const int gx = (x - 5) / scale, gy = (y - 7) / scale;
                if (x >= 5 && y >= 7 && gx < 24 && gy < 16) {
                    const std::uint8_t row = text_font[static_cast<unsigned char>("Ag%"[gx / 8])][gy];
                    set = (row >> (7 - gx % 8)) & 1u;
                }
                ASSERT_EQ(canvas.at(x, y), set ? 0xFF11AA33u : 0xFF000000u)
                    << "scale " << scale << " " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace kalvorin::testing
