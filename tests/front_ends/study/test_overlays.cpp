// The overlays' marks and numbers against independent calculations: the
// face outlines on the filled faces' borders, the painter's order worked out
// with a plain stable sort, the projection and the rotation worked out in
// plain arithmetic, the glenz additions summed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "front_ends/study/study_canvas.h"
#include "study_support.h"
#include "support/reference_picture.h"

namespace kalvorin::testing {
namespace {

// The lines of a view's text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The pixel is in frame coordinates (320x200), not view coordinates, so the default {160, 100} is
// the middle of the frame whatever the width and height asked for.
StudyView view_of(const Timeline& timeline, TimelinePosition n, unsigned overlays, int width = 640, int height = 480,
                  StudyPoint pixel = {160, 100}, bool labels = true) {
    StudySettings settings;
    settings.overlays = overlays;
    settings.pixel = pixel;
    settings.labels = labels;
    return draw_study_view(timeline, n, settings, width, height);
}

// Twice the signed area of a face's first three corners, in plain ints.
int plain_turn(int f) {
    // The corners come from the shared screen_points, so the cube must have been placed for the
    // wanted frame before this is called.
    const ScreenPoint p1 = screen_points[reference_faces[f].corners[0]];
    const ScreenPoint p2 = screen_points[reference_faces[f].corners[1]];
    const ScreenPoint p3 = screen_points[reference_faces[f].corners[2]];
    // A negative result counts as seen. With rows growing downwards, corners (0,0), (10,0), (0,10)
    // run clockwise on the screen and give 10 * -10 - 0 * 0 = -100; taken the other way round they
    // give +100. A face seen exactly edge-on gives 0.
    return (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
}

// timeline_of keeps each timeline in a static map, so the script runs once per process and the
// tests share the same object by reference.
const Timeline& default_run() { return timeline_of(default_key_script); }

// A face's filled border: the border of the pixels its fill covers, filled
// alone the plain way (a face drawn later may cover part of it in the frame).
// The labels, which may lie over any part of the outlines, are left off.
TEST(FacesOverlay, TheSeenFacesOutlinesLieOnTheFilledFacesBordersInEverySolidFrame) {
    const Timeline& timeline = default_run();
    double worst = 0;
    for (TimelinePosition n = 0; n < 360; ++n) {
        const StudyView view = view_of(timeline, n, overlay_faces, 640, 480, {160, 100}, false);
        // Placed after the view is drawn, so that the shared corner positions used below are this
        // frame's, whatever drawing the view did with them.
        place_cube_for_frame(static_cast<int>(n));
        // (A face seen almost edge-on may have all its few pixels' outline
        // covered by its neighbours'; the frame's seen faces together do not.)
        int drawn = 0;
        for (int f = 0; f < 6; ++f) {
            // Zero is skipped along with the positive turns, the same split as "seen" and "turned
            // away" in the overlay's text.
            if (plain_turn(f) >= 0) continue;
            // Starts from index 0, so a pixel that is not 0 after the fill is one the face covers.
            Picture alone(picture_bytes, 0);
            reference_face(alone, f, false);
            const auto face_at = [&](int x, int y) {
                return x >= 0 && x < 320 && y >= 0 && y < 200 && alone[static_cast<std::size_t>(y * 320 + x)] != 0;
            };
            // A border pixel: the face's, with a neighbour that is not.
            const auto border = [&](int x, int y) {
                // face_at answers false outside the frame, so a face pixel on the frame's edge
                // counts as border too. The neighbours include the diagonal ones; the pixel itself
                // is also visited but cannot match, being the face's.
                if (!face_at(x, y)) return false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (!face_at(x + dx, y + dy)) return true;
                return false;
            };
            int outline_pixels = 0;
            for (int y = 0; y < view.height; ++y)
                for (int x = 0; x < view.width; ++x) {
                    // Outline pixels are found by their exact colour. The colours are indexed by
                    // the face's number, which starts at 1, while f starts at 0.
                    if (view.pixels[static_cast<std::size_t>(y * view.width + x)] != face_outline_colours[f + 1])
                        continue;
                    ++outline_pixels;
                    // The frame pixel the view pixel falls in, and the
                    // nearest border pixel to it.
                    const int fx = frame_column(view.picture, x), fy = frame_row(view.picture, y);
                    // Larger than any distance the 7x7 search below can give (at most 3), so an
                    // outline pixel with no border near it keeps 1000 and fails the assertion. The
                    // distance is the larger of the column and row offsets: a diagonal neighbour
                    // is 1 away, not 2.
                    int nearest = 1000;
                    for (int by = fy - 3; by <= fy + 3; ++by)
                        for (int bx = fx - 3; bx <= fx + 3; ++bx)
                            if (border(bx, by))
                                nearest = std::min(nearest, std::max(std::abs(bx - fx), std::abs(by - fy)));
                    worst = std::max(worst, static_cast<double>(nearest));
                    // Within one pixel (in fact on it: the bands lie inside the border pixels).
                    ASSERT_LE(nearest, 1) << "frame " << n << " face " << f + 1 << " view pixel " << x << "," << y;
                }
            drawn += outline_pixels;
        }
        // Without this a view with no outlines at all would pass, since the assertion above runs
        // only for outline pixels that were found.
        EXPECT_GT(drawn, 1000) << "frame " << n;
    }
    std::printf("the farthest outline pixel from its face's border: %.0f frame pixels\n", worst);
}

// The outlines are the borders of the regions each face's fill covers: the
// same pixels as each face filled alone the plain way, seen or not.
TEST(FacesOverlay, EachFacesRegionIsThePixelsItsFillCovers) {
    const Timeline& timeline = default_run();
    // Runs through both parts of the timeline, the solid frames below 360 and the glenz frames
    // from 360 on, taking every third frame to save time.
    for (TimelinePosition n = 0; n < 720; n += 3) {
        const FaceRegions regions = face_regions(timeline, n);
        place_cube_for_frame(static_cast<int>(n));
        for (int f = 0; f < 6; ++f) {
            // Each face gets a fresh picture and no turn test, so neither an overlapping face nor
            // the face's direction can change which pixels are marked.
            Picture alone(picture_bytes, 0);
            reference_face(alone, f, false);
            for (std::size_t i = 0; i < alone.size(); ++i)
                ASSERT_EQ(regions.faces[f + 1][i], alone[i] != 0)
                    << "frame " << n << " face " << f + 1 << " pixel " << i;
        }
    }
}

// A region's border drawn at 4x5 view pixels a frame pixel, bands of 2: each
// side of a region pixel that meets the outside gets its band, inside the
// pixel, and nothing else is drawn.
TEST(StudyCanvasBorder, EachOutsideSideOfARegionPixelGetsABandInsideIt) {
    std::bitset<64000> region;
    // Five pixels that touch, giving sides shared with the region and sides on the outside, and
    // one pixel on its own with all four sides outside.
    const int pixels[][2] = {{10, 10}, {11, 10}, {12, 10}, {10, 11}, {11, 11}, {30, 20}};
    for (const auto& p : pixels) region[static_cast<std::size_t>(p[1] * 320 + p[0])] = true;
    // The lower bounds matter because x = -1 would otherwise land on the last pixel of the row
    // above. Upper bounds are not needed: the part of the canvas compared below ends at frame
    // pixel (32, 25).
    const auto in = [&](int x, int y) { return x >= 0 && y >= 0 && region[static_cast<std::size_t>(y * 320 + x)]; };
    for (const bool dashed : {false, true}) {
        StudyCanvas canvas(1280, 1000, 0xFF000000);
        canvas.border(region, {0, 0, 1280, 1000}, 0xFF123456, 2, dashed);
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 130; ++x) {
                // 1280 / 320 = 4 and 1000 / 200 = 5: fx, fy is the frame pixel and sx, sy the
                // place inside it. View pixel (43, 52) is frame pixel (10, 10), place (3, 2).
                const int fx = x / 4, fy = y / 5, sx = x % 4, sy = y % 5;
                bool want = false;
                // Dashes go by whole frame pixels, two on and two off along fx + fy: sums 20 and
                // 21 are drawn, 22 and 23 left out, so (12,10), (11,11) and (30,20) lose their
                // bands. Across, the two bands fill the 4 columns; down, they take rows 0-1 and
                // 3-4 and leave row 2 free. Pixel (10,10) has only its left and top sides outside,
                // so its place (3, 2) stays background.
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
        // Called for the corner positions it leaves for plain_turn; the picture it returns is not
        // used. Frame 400 goes through it as well, as only the cube's position matters here.
        reference_solid_frame(static_cast<int>(n));
        const std::vector<std::string> lines = lines_of(view.text);
        for (int f = 0; f < 6; ++f) {
            const int turn = plain_turn(f);
            // Faces are printed from 1, but corner numbers are printed just as reference_faces
            // holds them. The whole line must match, so a change to the overlay's wording has to
            // be made here too.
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
        // The depth is the sum of the four corners' z, not their mean, which gives the same order
        // without rounding. A larger z is farther away, as the projection divides by 200 + z.
        for (int f = 0; f < 6; ++f)
            for (int corner : reference_faces[f].corners)
                depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
        // The strict comparison with a stable sort keeps faces of equal depth in the order of
        // their numbers. Depths 40, 90, 90 for faces 1, 2, 3 give the order 2, 3, 1.
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return depth[static_cast<std::size_t>(a)] > depth[static_cast<std::size_t>(b)];
        });
        std::vector<std::string> shown;
        // rfind with position 0 can match only at the start of the line, so this is a starts-with
        // test.
        for (const std::string& line : lines_of(view.text))
            if (line.rfind("place ", 0) == 0) shown.push_back(line);
        ASSERT_EQ(shown.size(), 6u) << view.text;
        // Turned-away faces keep their place in the list and are only marked as left out, so there
        // are six lines in every frame.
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
    // Needs z above -200, where the divisor reaches zero. For v = 50, z = -50 and centre 160 this
    // is 66.67, which rounds to 67 and gives column 227.
    const double exact = v * 200.0 / (200.0 + z);
    // The sign is taken off before rounding so that both sides of the centre mirror each other:
    // -0.5 becomes -1, where floor(-0.5 + 0.5) would give 0.
    return static_cast<int>(exact < 0 ? -std::floor(-exact + 0.5) : std::floor(exact + 0.5)) + centre;
}

// Sines are whole numbers with 16384 standing for 1, so 30 degrees gives 8192 and 90 degrees gives
// 16384.
int table_sine(int degrees) { return static_cast<int>(std::round(std::sin(degrees * std::numbers::pi / 180) * 16384)); }
// Uses cos(d) = sin(90 - d): the cosine of 60 is the sine of 30, 8192. Past 90 degrees the
// argument goes negative, which std::sin takes as it is.
int table_cosine(int degrees) { return table_sine(90 - degrees); }
// Rounds down, not towards zero, which differs for negative products: the sine of 1 degree is 286,
// and 286 * -50 / 16384 = -0.87 gives -1, where integer division would give 0.
int floored_product(int t, int v) { return static_cast<int>(std::floor(static_cast<double>(t) * v / 16384)); }

TEST(CornersOverlay, ShowsEachCornerRotatedAndProjected) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {0, 17, 100, 250, 359, 360, 555, 719}) {
        const StudyView view = view_of(timeline, n, overlay_corners);
        int shown = 0;
        for (const std::string& line : lines_of(view.text)) {
            int v, x, y, z, column, row;
            // Only a line with all six numbers is a corner's line; the rest of the view's text is
            // passed over. The rotated x, y and z are taken from the line itself, and the
            // projection is worked out from them.
            if (std::sscanf(line.c_str(), "%d: x %d y %d z %d col %d row %d", &v, &x, &y, &z, &column, &row) != 6)
                continue;
            ++shown;
            EXPECT_EQ(column, plain_projection(x, z, 160)) << "frame " << n << ": " << line;
            EXPECT_EQ(row, plain_projection(y, z, 100)) << "frame " << n << ": " << line;
        }
        // Makes sure the loop really met the eight corners; a changed line format would otherwise
        // skip every check above.
        EXPECT_EQ(shown, 8) << view.text;
    }
}

TEST(NumbersOverlay, ShowsTheTablesSinesAndCosinesAndTheFlooredProducts) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {1, 45, 100, 299, 400, 719}) {
        const StudyView view = view_of(timeline, n, overlay_numbers);
        const int k = static_cast<int>(n % 360);
        // The cube turns 2, 4 and 1 degrees a frame about x, y and z, each kept below 360. Frame
        // 299 has angles 238, 116 and 299; frame 400 has k = 40 and angles 80, 160 and 40.
        const int ax = 2 * k % 360, ay = 4 * k % 360, az = k;
        const std::vector<std::string> lines = lines_of(view.text);
        const auto has = [&](const std::string& want) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "frame " << n << ": " << want;
        };
        has(text_format("angle x %3d: sin %6d cos %6d", ax, table_sine(ax), table_cosine(ax)));
        has(text_format("angle y %3d: sin %6d cos %6d", ay, table_sine(ay), table_cosine(ay)));
        has(text_format("angle z %3d: sin %6d cos %6d", az, table_sine(az), table_cosine(az)));
        // Corner 1 is (-50, -50, -50); each turn worked out here.
        const int x = -50, y = -50, z = -50;
        // Each product is floored on its own before the sum, so the sum can differ from flooring
        // once at the end. In frame 1 (y angle 4) a = -50 and b = -4, giving x1 = -54.
        const int a = floored_product(table_cosine(ay), x), b = floored_product(table_sine(ay), z);
        // The sine is negated before the product, and the order matters because of the floor: in
        // frame 1, -1143 * -50 / 16384 = 3.49 gives 3, while negating the floored product would
        // give 4.
        const int c = floored_product(-table_sine(ay), x), d = floored_product(table_cosine(ay), z);
        const int x1 = a + b, z1 = c + d;
        has(text_format("y: x1 = cos*x + sin*z = %d + %d = %d", a, b, x1));
        has(text_format("   z1 = -sin*x + cos*z = %d + %d = %d", c, d, z1));
        // The turns go y, x, z, each working on the results of the one before, so this one takes
        // z1 and not z; y is still the corner's own. Frame 1 gives y2 = -50 - -2 = -48 and z2 = -2
        // + -47 = -49.
        const int e = floored_product(table_cosine(ax), y), f = floored_product(table_sine(ax), z1);
        const int g = floored_product(table_sine(ax), y), h = floored_product(table_cosine(ax), z1);
        const int y2 = e - f, z2 = g + h;
        has(text_format("x: y2 = cos*y - sin*z1 = %d - %d = %d", e, f, y2));
        has(text_format("   z2 = sin*y + cos*z1 = %d + %d = %d", g, h, z2));
        // The last turn takes x1 and y2 and leaves z2 alone. Frame 1 gives x = -54 - -1 = -53 and
        // y = -1 + -48 = -49, so its last line is "rotated: x -53 y -49 z -49".
        const int i = floored_product(table_cosine(az), x1), j = floored_product(table_sine(az), y2);
        const int l = floored_product(table_sine(az), x1), m = floored_product(table_cosine(az), y2);
        has(text_format("z: x3 = cos*x1 - sin*y2 = %d - %d = %d", i, j, i - j));
        has(text_format("   y3 = sin*x1 + cos*y2 = %d + %d = %d", l, m, l + m));
        has(text_format("rotated: x %d y %d z %d", i - j, l + m, z2));
    }
}

TEST(PixelOverlay, TheGlenzAdditionsSumToTheFramesColourIndex) {
    const Timeline& timeline = default_run();
    int checked = 0;
    for (TimelinePosition n = 360; n < 720; n += 9) {
        const Picture frame = reference_glenz_frame(static_cast<int>(n));
        // The faces over each pixel, each face added alone to a black picture.
        std::array<Picture, 6> alone;
        // All six faces are made, with no turn test: in the glenz part faces turned away are added
        // as well.
        for (int f = 0; f < 6; ++f) {
            alone[static_cast<std::size_t>(f)].assign(picture_bytes, 0);
            reference_face(alone[static_cast<std::size_t>(f)], f, true);
        }
        for (int y = 10; y < 200; y += 30)
            for (int x = 20; x < 320; x += 30) {
                const StudyView view = view_of(timeline, n, overlay_pixel, 320, 240, {x, y});
                const std::size_t at = static_cast<std::size_t>(y * 320 + x);
                std::string over;
                // Builds the list in face order with a space before each number, such as " 1 3",
                // so it can follow the colon directly and be compared with the list of faces
                // added.
                for (int f = 0; f < 6; ++f)
                    if (alone[static_cast<std::size_t>(f)][at] != 0) over += text_format(" %d", f + 1);
                const std::vector<std::string> lines = lines_of(view.text);
                EXPECT_NE(std::find(lines.begin(), lines.end(), "faces over it:" + (over.empty() ? " none" : over)),
                          lines.end())
                    << "frame " << n << " pixel " << x << "," << y << "\n"
                    << view.text;
                // Carries the running sum from line to line, starting from black. For a pixel
                // under faces 1 and 3 the lines are "face 1 adds 3: 0 + 3 = 3" and "face 3 adds 9:
                // 3 + 9 = 12", and the frame's index is 12.
                int sum = 0;
                std::string added;
                for (const std::string& line : lines) {
                    int face, colour, before, plus, after;
                    if (std::sscanf(line.c_str(), "face %d adds %d: %d + %d = %d", &face, &colour, &before, &plus,
                                    &after) != 5)
                        continue;
                    EXPECT_EQ(colour, 3 * face) << line;
                    EXPECT_EQ(plus, colour) << line;
                    EXPECT_EQ(before, sum) << line;
                    // The sum is kept as a byte. With each face adding three times its number at
                    // most once, the largest sum is 3 * 21 = 63, so the remainder does not come
                    // into play in these frames.
                    EXPECT_EQ(after, (before + colour) % 256) << line;
                    sum = after;
                    added += text_format(" %d", face);
                }
                // Checks both ways: each face over the pixel adds once, in the order of the face
                // numbers, and no other face adds.
                EXPECT_EQ(added, over) << "frame " << n << " pixel " << x << "," << y;
                EXPECT_EQ(sum, frame[at]) << "frame " << n << " pixel " << x << "," << y;
                EXPECT_NE(std::find(lines.begin(), lines.end(), text_format("colour %d", frame[at])), lines.end());
                checked += over.empty() ? 0 : 1;
            }
    }
    // Pixels with no face pass with empty lists and a sum of 0, so this makes sure enough of the
    // samples lay on the cube.
    EXPECT_GT(checked, 200);
}

TEST(PixelOverlay, InTheSolidPartTheLastFaceOverAPixelGivesItsColour) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {0, 30, 100, 200, 300}) {
        const Picture frame = reference_solid_frame(static_cast<int>(n));
        for (int y = 15; y < 200; y += 25)
            for (int x = 15; x < 320; x += 25) {
                const StudyView view = view_of(timeline, n, overlay_pixel, 320, 240, {x, y});
                // Stays 0 when no face fills the pixel, which is then expected to be index 0 in
                // the frame.
                int last = 0;
                for (const std::string& line : lines_of(view.text)) {
                    int place, face, colour, over;
                    if (std::sscanf(line.c_str(), "place %d: face %d fills %d over %d", &place, &face, &colour,
                                    &over) == 4) {
                        EXPECT_EQ(colour, 3 * face) << line;
                        // Overwritten by each later place, since in the solid part a fill replaces
                        // what was there instead of adding to it.
                        last = colour;
                    }
                }
                EXPECT_EQ(last, frame[static_cast<std::size_t>(y * 320 + x)]) << "frame " << n << " " << x << "," << y;
            }
    }
}

TEST(PaletteOverlay, MarksTheColoursTheFrameUsesAndTheGlenzRamp) {
    const Timeline& timeline = default_run();
    // Two frames from each part, because the line about the ramp is worded differently before and
    // after frame 360.
    for (const TimelinePosition n : {0, 150, 360, 600}) {
        const Picture frame =
            n < 360 ? reference_solid_frame(static_cast<int>(n)) : reference_glenz_frame(static_cast<int>(n));
        std::vector<bool> used(256, false);
        for (std::uint8_t index : frame) used[index] = true;
        std::string want;
        for (int i = 0; i < 256; ++i)
            if (used[static_cast<std::size_t>(i)]) {
                // Extends the run as far as the used indices go on. Indices 0, 3, 4, 5 and 9 give
                // "0, 3-5, 9"; a run that reaches 255 stops at the bound.
                int last = i;
                while (last + 1 < 256 && used[static_cast<std::size_t>(last + 1)]) ++last;
                want += (want.empty() ? "" : ", ") + (last == i ? std::to_string(i) : text_format("%d-%d", i, last));
                // Continues after the run, so its other indices do not start runs of their own.
                i = last;
            }
        const StudyView view = view_of(timeline, n, overlay_palette);
        const std::vector<std::string> lines = lines_of(view.text);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "used (framed): " + want), lines.end()) << view.text;
        // The ramp is colours 0-63 (display/video.h), loaded for the glenz part.
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            n < 360 ? "the glenz part's ramp goes to (underlined): 0-63"
                                    : "the glenz ramp (underlined): 0-63"),
                  lines.end())
            << view.text;
    }
}

// The sort's comparisons made by the rules on plain ints: a pair is exchanged
// when its second is strictly deeper, and the scan then starts again.
TEST(SortReplay, StepsAreTheSortsComparisonsThenTheFacesOneAtATime) {
    const Timeline& timeline = default_run();
    for (TimelinePosition n = 0; n < 720; n += 13) {
        const bool solid = n < 360;
        place_cube_for_frame(static_cast<int>(n));
        // depth is indexed by position and order holds face numbers from 1; the two are exchanged
        // together below, so depth[j] always belongs to face order[j].
        std::array<int, 6> depth{}, order = {1, 2, 3, 4, 5, 6};
        for (int f = 0; f < 6; ++f)
            for (int corner : reference_faces[f].corners)
                depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
        std::vector<std::pair<int, bool>> comparisons;
        // In the glenz part the loop does not run and no comparisons are expected. Depths 10, 30,
        // 20 at the front give pair 1 exchanged, 1 not, 2 exchanged, then 1 and 2 not. Faces
        // already in order take five comparisons.
        for (int j = 1; solid && j < 6;) {
            // Equal depths must not count as out of order: they would be exchanged again and again
            // and the scan would never get past them.
            const bool out = depth[static_cast<std::size_t>(j)] > depth[static_cast<std::size_t>(j - 1)];
            comparisons.push_back({j, out});
            if (out) {
                std::swap(depth[static_cast<std::size_t>(j)], depth[static_cast<std::size_t>(j - 1)]);
                std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j - 1)]);
                j = 1;
            } else {
                ++j;
            }
        }
        std::array<int, 6> turn{};
        // Indexed by face, not by place in the sorted order, so it is looked up with f after the
        // sort.
        for (int f = 0; f < 6; ++f) turn[static_cast<std::size_t>(f)] = plain_turn(f);

        const SortReplay replay = replay_frame(timeline, n, 0, 0, 0, nullptr);
        // One step comes before the comparisons and six follow them, one for each face. A glenz
        // frame therefore has 7 steps, and its drawing starts at step 1.
        ASSERT_EQ(replay.steps.size(), 1 + comparisons.size() + 6) << "frame " << n;
        EXPECT_EQ(replay.first_drawing, 1 + comparisons.size());
        for (std::size_t k = 0; k < comparisons.size(); ++k) {
            EXPECT_EQ(replay.steps[1 + k].kind, ReplayKind::compare);
            EXPECT_EQ(replay.steps[1 + k].pair, comparisons[k].first) << "frame " << n << " step " << 1 + k;
            EXPECT_EQ(replay.steps[1 + k].exchanged, comparisons[k].second) << "frame " << n << " step " << 1 + k;
        }
        // The faces drawn one at a time: each step's picture is the faces so
        // far, painted (or added) the plain way.
        Picture so_far(picture_bytes, 0);
        for (int i = 0; i < 6; ++i) {
            const std::size_t k = replay.first_drawing + static_cast<std::size_t>(i);
            // Solid frames draw in the sorted order, glenz frames in the order of the face
            // numbers. The 1 is taken off because order holds numbers and reference_face takes an
            // index.
            const int f = solid ? order[static_cast<std::size_t>(i)] - 1 : i;
            const ReplayStep& step = replay.steps[k];
            EXPECT_EQ(step.face, f + 1) << "frame " << n << " step " << k;
            EXPECT_EQ(step.drawn, !solid || turn[static_cast<std::size_t>(f)] < 0) << "frame " << n << " step " << k;
            // A turned-away face in the solid part still has its step, but adds nothing, so that
            // step's picture must equal the one before.
            if (!solid || turn[static_cast<std::size_t>(f)] < 0) reference_face(so_far, f, !solid);
            FramePicture picture;
            // Asks for the picture at step k afresh each time, so every step has to be right on
            // its own and not only as the end of a run through them all.
            replay_frame(timeline, n, 0, 0, k, &picture);
            ASSERT_TRUE(std::equal(picture.begin(), picture.end(), so_far.begin())) << "frame " << n << " step " << k;
        }
    }
}

TEST(StudyCanvasText, EachFontPixelIsAWholeSquareOfTheColour) {
    for (const int scale : {1, 2, 3}) {
        StudyCanvas canvas(200, 80, 0xFF000000);
        canvas.text(5, 7, "Ag%", 0xFF11AA33, scale);
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x) {
                bool set = false;
                // Division rounds towards zero, so the pixels just left of or above the text also
                // give 0; the tests x >= 5 and y >= 7 below are what keep them out.
                const int gx = (x - 5) / scale, gy = (y - 7) / scale;
                // Three characters of 8 columns and 16 rows. All that lies outside must still be
                // the background, which also catches text drawn too large or in the wrong place.
                if (x >= 5 && y >= 7 && gx < 24 && gy < 16) {
                    const std::uint8_t row = text_font[static_cast<unsigned char>("Ag%"[gx / 8])][gy];
                    // The highest bit is the leftmost column. At scale 3, x = 32 gives gx = 9: the
                    // second character, column 1, bit 6.
                    set = (row >> (7 - gx % 8)) & 1u;
                }
                ASSERT_EQ(canvas.at(x, y), set ? 0xFF11AA33u : 0xFF000000u)
                    << "scale " << scale << " " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace kalvorin::testing
