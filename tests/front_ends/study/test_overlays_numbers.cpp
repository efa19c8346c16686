// The overlays of numbers against independent calculations: the rotation's
// table and products in plain arithmetic, the glenz additions summed by
// hand, the colours a frame uses, and the sort replay's steps made by the
// rules on plain ints and a plain painter.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "overlay_support.h"

namespace kalvorin::testing {
namespace {

// Sine in 1/16384ths, rounded to the nearest whole number: 30 degrees gives 8192, 45 gives 11585
// (from 11585.24) and 90 gives 16384.
int table_sine(int degrees) { return static_cast<int>(std::round(std::sin(degrees * std::numbers::pi / 180) * 16384)); }
// Takes the cosine from the sine of the complement, so 0 degrees gives 16384. From 91 degrees on
// the argument is negative, which std::sin accepts: 180 becomes the sine of -90, -16384.
int table_cosine(int degrees) { return table_sine(90 - degrees); }
// Rounds down, not towards zero, which matters for negative products: 11585 * -50 / 16384 is
// -35.35 and gives -36, where int division would give -35. The cast comes before the
// multiplication, so the product is formed in double and cannot overflow an int.
int floored_product(int t, int v) { return static_cast<int>(std::floor(static_cast<double>(t) * v / 16384)); }

// The products' sum or difference as the panel words it: a number below 0
// after the sign in brackets ("a - (-b)"), the shift of each product shown.
std::string worked(int a, char sign, int b, int result) {
    return b < 0 ? text_format("%d %c (%d) = %d", a, sign, b, result)
                 : text_format("%d %c %d = %d", a, sign, b, result);
}

TEST(NumbersOverlay, ShowsTheTablesSinesAndCosinesAndTheFlooredProducts) {
    const Timeline& timeline = default_run();
    int negative_subtrahends = 0;
    for (const TimelinePosition n : {1, 45, 100, 200, 299, 400, 719}) {
        const StudyView view = view_of(timeline, n, overlay_numbers);
        const int k = static_cast<int>(n % 360);
        const int ax = 2 * k % 360, ay = 4 * k % 360, az = k;
        const std::vector<std::string> lines = lines_of(view.text);
        const auto has = [&](const std::string& want) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "frame " << n << ": " << want << "\n"
                                                                                << view.text;
        };
        has(text_format("angle x %3d: sin %6d cos %6d", ax, table_sine(ax), table_cosine(ax)));
        has(text_format("angle y %3d: sin %6d cos %6d", ay, table_sine(ay), table_cosine(ay)));
        has(text_format("angle z %3d: sin %6d cos %6d", az, table_sine(az), table_cosine(az)));
        // Corner 1 is (-50, -50, -50); each turn worked out here.
        const int x = -50, y = -50, z = -50;
        const int a = floored_product(table_cosine(ay), x), b = floored_product(table_sine(ay), z);
        const int c = floored_product(-table_sine(ay), x), d = floored_product(table_cosine(ay), z);
        const int x1 = a + b, z1 = c + d;
        has("y: x1 = (cos*x>>14) + (sin*z>>14) = " + worked(a, '+', b, x1));
        has("   z1 = (-sin*x>>14) + (cos*z>>14) = " + worked(c, '+', d, z1));
        const int e = floored_product(table_cosine(ax), y), f = floored_product(table_sine(ax), z1);
        const int g = floored_product(table_sine(ax), y), h = floored_product(table_cosine(ax), z1);
        const int y2 = e - f, z2 = g + h;
        has("x: y2 = (cos*y>>14) - (sin*z1>>14) = " + worked(e, '-', f, y2));
        has("   z2 = (sin*y>>14) + (cos*z1>>14) = " + worked(g, '+', h, z2));
        const int i = floored_product(table_cosine(az), x1), j = floored_product(table_sine(az), y2);
        const int l = floored_product(table_sine(az), x1), m = floored_product(table_cosine(az), y2);
        has("z: x3 = (cos*x1>>14) - (sin*y2>>14) = " + worked(i, '-', j, i - j));
        has("   y3 = (sin*x1>>14) + (cos*y2>>14) = " + worked(l, '+', m, l + m));
        has(text_format("rotated: x %d y %d z %d", i - j, l + m, z2));
        negative_subtrahends += (f < 0 ? 1 : 0) + (j < 0 ? 1 : 0);
        // No sign stands next to another's: "a - -b" nor "a + -b".
        EXPECT_EQ(view.text.find("- -"), std::string::npos) << view.text;
        EXPECT_EQ(view.text.find("+ -"), std::string::npos) << view.text;
    }
    // The frames hold subtractions of a negative number, the case worded with brackets.
    EXPECT_GT(negative_subtrahends, 0);
}

TEST(PixelOverlay, TheGlenzAdditionsSumToTheFramesColourIndex) {
    const Timeline& timeline = default_run();
    int checked = 0;
    for (TimelinePosition n = 360; n < 720; n += 13) {
        const Picture frame = reference_glenz_frame(static_cast<int>(n));
        // The faces over each pixel, each face added alone to a black picture.
        std::array<Picture, 6> alone;
        for (int f = 0; f < 6; ++f) {
            alone[static_cast<std::size_t>(f)].assign(picture_bytes, 0);
            reference_face(alone[static_cast<std::size_t>(f)], f, true);
        }
        for (int y = 10; y < 200; y += 30)
            for (int x = 20; x < 320; x += 30) {
                const StudyView view = view_of(timeline, n, overlay_pixel, 320, 240, {x, y});
                const std::size_t at = static_cast<std::size_t>(y * 320 + x);
                std::string over;
                for (int f = 0; f < 6; ++f)
                    if (alone[static_cast<std::size_t>(f)][at] != 0) over += text_format(" %d", f + 1);
                const std::vector<std::string> lines = lines_of(view.text);
                EXPECT_NE(std::find(lines.begin(), lines.end(),
                                    "faces over it, in the order drawn:" + (over.empty() ? " none" : over)),
                          lines.end())
                    << "frame " << n << " pixel " << x << "," << y << "\n"
                    << view.text;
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
                    EXPECT_EQ(after, (before + colour) % 256) << line;
                    sum = after;
                    added += text_format(" %d", face);
                }
                EXPECT_EQ(added, over) << "frame " << n << " pixel " << x << "," << y;
                EXPECT_EQ(sum, frame[at]) << "frame " << n << " pixel " << x << "," << y;
                EXPECT_NE(std::find(lines.begin(), lines.end(), text_format("colour %d", frame[at])), lines.end());
                checked += over.empty() ? 0 : 1;
            }
    }
    EXPECT_GT(checked, 200);
}

TEST(PixelOverlay, InTheSolidPartTheFacesOverAPixelAreListedAsPaintedAndTheLastGivesItsColour) {
    const Timeline& timeline = default_run();
    int out_of_face_order = 0;  // pixels whose faces were painted in another order than 1 to 6
    for (const TimelinePosition n : {0, 30, 100, 200, 300}) {
        const Picture frame = reference_solid_frame(static_cast<int>(n));
        // The faces seen, farthest first (the depth sums, ties in face
        // order), each painted alone on a black picture.
        std::array<int, 6> order = {0, 1, 2, 3, 4, 5};
        std::array<int, 6> depth{};
        for (int f = 0; f < 6; ++f)
            for (int corner : reference_faces[f].corners)
                depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            return depth[static_cast<std::size_t>(a)] > depth[static_cast<std::size_t>(b)];
        });
        std::array<Picture, 6> alone;
        for (int f = 0; f < 6; ++f) {
            alone[static_cast<std::size_t>(f)].assign(picture_bytes, 0);
            if (plain_turn(f) < 0) reference_face(alone[static_cast<std::size_t>(f)], f, false);
        }
        const auto faces_over = [&](std::size_t at) {
            std::string over;
            for (int f : order)
                if (alone[static_cast<std::size_t>(f)][at] != 0) over += text_format(" %d", f + 1);
            return over;
        };
        // A grid, and the first pixels found where a face of a lower number
        // was painted after one of a higher (on an edge two faces share).
        std::vector<StudyPoint> points;
        for (int y = 15; y < 200; y += 25)
            for (int x = 15; x < 320; x += 25) points.push_back({x, y});
        const auto out_of_order = [](std::string over) {
            std::erase(over, ' ');
            return !std::is_sorted(over.begin(), over.end());
        };
        for (std::size_t at = 0, found = 0; at < picture_bytes && found < 3; ++at)
            if (out_of_order(faces_over(at))) {
                points.push_back({static_cast<int>(at % 320), static_cast<int>(at / 320)});
                ++found;
            }
        for (const StudyPoint& point : points) {
            const int x = point.x, y = point.y;
            const std::size_t at = static_cast<std::size_t>(y * 320 + x);
            const std::string over = faces_over(at);
            const StudyView view = view_of(timeline, n, overlay_pixel, 320, 240, {x, y});
            const std::vector<std::string> lines = lines_of(view.text);
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                "faces over it, in the order drawn:" + (over.empty() ? " none" : over)),
                      lines.end())
                << "frame " << n << " pixel " << x << "," << y << "\n"
                << view.text;
            int last = 0;
            std::string filled;
            for (const std::string& line : lines) {
                int place, face, colour, before;
                if (std::sscanf(line.c_str(), "place %d: face %d fills %d over %d", &place, &face, &colour, &before) ==
                    4) {
                    EXPECT_EQ(colour, 3 * face) << line;
                    last = colour;
                    filled += text_format(" %d", face);
                }
            }
            EXPECT_EQ(filled, over) << "frame " << n << " " << x << "," << y;
            EXPECT_EQ(last, frame[at]) << "frame " << n << " " << x << "," << y;
            out_of_face_order += out_of_order(over) ? 1 : 0;
        }
    }
    // Pixels where two faces meet and the later-painted has the lower number.
    EXPECT_GT(out_of_face_order, 0);
}

TEST(PaletteOverlay, MarksTheColoursTheFrameUsesAndTheGlenzRamp) {
    const Timeline& timeline = default_run();
    for (const TimelinePosition n : {0, 150, 360, 600}) {
        const Picture frame =
            n < 360 ? reference_solid_frame(static_cast<int>(n)) : reference_glenz_frame(static_cast<int>(n));
        std::vector<bool> used(256, false);
        for (std::uint8_t index : frame) used[index] = true;
        std::string want;
        // Gathers the used indices into runs: 0, 3, 4 and 5 become "0, 3-5". The bound is tested
        // before the lookup, so a run reaching 255 ends there. Setting i to the run's last index
        // lets the loop go on just after it.
        for (int i = 0; i < 256; ++i)
            if (used[static_cast<std::size_t>(i)]) {
                int last = i;
                while (last + 1 < 256 && used[static_cast<std::size_t>(last + 1)]) ++last;
                want += (want.empty() ? "" : ", ") + (last == i ? std::to_string(i) : text_format("%d-%d", i, last));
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

// Where a pointer is: the frame's pixel under it (the picture is 1280x960,
// 4 by 4.8 view pixels a frame pixel), and the palette's colour, whose
// swatch shows that colour there.
TEST(StudyViewPointing, FindsTheFramesPixelAndThePalettesColourUnderAPoint) {
    const Timeline& timeline = default_run();
    const StudyView bare = view_of(timeline, 400, 0, 1280, 960);
    EXPECT_EQ(palette_colour_at(bare, 640, 480), std::nullopt);
    struct Case {
        int x, y;
        std::optional<StudyPoint> frame;
    };
    for (const Case& c : {Case{0, 0, StudyPoint{0, 0}}, Case{640, 480, StudyPoint{160, 100}},
                          Case{1279, 959, StudyPoint{319, 199}}, Case{43, 100, StudyPoint{10, 20}}}) {
        const std::optional<StudyPoint> got = frame_point_at(bare, c.x, c.y);
        ASSERT_TRUE(got.has_value()) << c.x << "," << c.y;
        EXPECT_EQ(got->x, c.frame->x) << c.x << "," << c.y;
        EXPECT_EQ(got->y, c.frame->y) << c.x << "," << c.y;
    }
    // A wide view letter-boxes the picture: beside it is no pixel.
    const StudyView wide = view_of(timeline, 400, 0, 1600, 960);
    EXPECT_EQ(frame_point_at(wide, 100, 480), std::nullopt);
    EXPECT_TRUE(frame_point_at(wide, 800, 480).has_value());

    const StudyView view = view_of(timeline, 400, overlay_palette, 1280, 960);
    ASSERT_TRUE(view.palette_grid.has_value());
    const PixelRect g = *view.palette_grid;
    const ColourLookup lookup = build_colour_lookup(timeline.palette_of(400));
    for (const int index : {0, 5, 17, 63, 200, 255}) {
        // The middle of the index's cell, a sixteenth of the grid each way.
        const int x = g.x + (index % 16) * g.w / 16 + g.w / 32, y = g.y + (index / 16) * g.h / 16 + g.h / 32;
        EXPECT_EQ(palette_colour_at(view, x, y), index);
        EXPECT_EQ(view.pixels[static_cast<std::size_t>(y * view.width + x)], lookup[static_cast<std::size_t>(index)])
            << index;
    }
    EXPECT_EQ(palette_colour_at(view, g.x - 1, g.y), std::nullopt);
    EXPECT_EQ(palette_colour_at(view, g.x + g.w, g.y), std::nullopt);

    // The colours stay under the pointer as the panel's lines change: with a
    // colour lit (a line more); and, playing (the panels clear of every
    // frame's cube), from frame to frame of a part (other colours used).
    StudySettings lit;
    lit.overlays = overlay_palette;
    for (const int colour : {0, 37, 255}) {
        lit.lit = colour;
        const StudyView same = draw_study_view(timeline, 400, lit, 1280, 960);
        ASSERT_TRUE(same.palette_grid.has_value());
        EXPECT_EQ(same.palette_grid->x, g.x) << colour << " lit";
        EXPECT_EQ(same.palette_grid->y, g.y) << colour << " lit";
    }
    lit.playing = true;
    for (const auto& part :
         {std::vector<TimelinePosition>{0, 150, 359}, std::vector<TimelinePosition>{400, 560, 719}}) {
        std::optional<PixelRect> playing;
        for (const int colour : {-1, 0, 37, 255}) {
            lit.lit = colour >= 0 ? std::optional<int>(colour) : std::nullopt;
            for (const TimelinePosition n : part) {
                const StudyView moved = draw_study_view(timeline, n, lit, 1280, 960);
                ASSERT_TRUE(moved.palette_grid.has_value());
                if (!playing) playing = moved.palette_grid;
                EXPECT_EQ(moved.palette_grid->x, playing->x) << colour << " lit, frame " << n;
                EXPECT_EQ(moved.palette_grid->y, playing->y) << colour << " lit, frame " << n;
            }
        }
    }
}

// The sort's comparisons made by the rules on plain ints: a pair is exchanged
// when its second is strictly deeper, and the scan then starts again.
TEST(SortReplay, StepsAreTheSortsComparisonsThenTheFacesOneAtATime) {
    const Timeline& timeline = default_run();
    for (TimelinePosition n = 0; n < 720; n += 13) {
        const bool solid = n < 360;
        // Must come before rotated_vertices, plain_turn and reference_face are used, as they all
        // read the cube's current placing.
        place_cube_for_frame(static_cast<int>(n));
        std::array<int, 6> depth{}, order = {1, 2, 3, 4, 5, 6};
        for (int f = 0; f < 6; ++f)
            for (int corner : reference_faces[f].corners)
                depth[static_cast<std::size_t>(f)] += rotated_vertices[corner].z;
        std::vector<std::pair<int, bool>> comparisons;
        // The glenz part is not sorted, so it makes no comparisons. Depths 10, 20, 30 at the front
        // go to 20, 10, 30, then 20, 30, 10, then 30, 20, 10, with the scan back at the first pair
        // after each exchange. Equal depths must not be exchanged, or the scan would never end.
        for (int j = 1; solid && j < 6;) {
            const bool out = depth[static_cast<std::size_t>(j)] > depth[static_cast<std::size_t>(j - 1)];
            comparisons.push_back({j, out});
            if (out) {
                // Depths and face numbers move together, so that place j of both arrays stays the
                // same face.
                std::swap(depth[static_cast<std::size_t>(j)], depth[static_cast<std::size_t>(j - 1)]);
                std::swap(order[static_cast<std::size_t>(j)], order[static_cast<std::size_t>(j - 1)]);
                j = 1;
            } else {
                ++j;
            }
        }
        std::array<int, 6> turn{};
        // Indexed by face and not by place, so the sort above leaves it valid.
        for (int f = 0; f < 6; ++f) turn[static_cast<std::size_t>(f)] = plain_turn(f);

        const SortReplay replay = replay_frame(timeline, n, 0, 0, 0, nullptr);
        // One opening step, the comparisons, then six faces. Faces already in order take five
        // comparisons and so 12 steps, with drawing from step 6; a glenz frame has 7, with drawing
        // from step 1. The steps are indexed below, so a wrong count has to stop the test here.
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
            // The sorted order holds face numbers from 1, hence the - 1; the glenz part takes the
            // faces in plain number order.
            const int f = solid ? order[static_cast<std::size_t>(i)] - 1 : i;
            const ReplayStep& step = replay.steps[k];
            EXPECT_EQ(step.face, f + 1) << "frame " << n << " step " << k;
            // A solid face turned away still has its step, marked as not drawn, and the picture
            // stays as it was.
            EXPECT_EQ(step.drawn, !solid || turn[static_cast<std::size_t>(f)] < 0) << "frame " << n << " step " << k;
            if (!solid || turn[static_cast<std::size_t>(f)] < 0) reference_face(so_far, f, !solid);
            FramePicture picture;
            // Each call asks for the picture at step k afresh, while so_far builds up across the
            // loop, so the two reach the same picture by different ways.
            replay_frame(timeline, n, 0, 0, k, &picture);
            ASSERT_TRUE(std::equal(picture.begin(), picture.end(), so_far.begin())) << "frame " << n << " step " << k;
        }
    }
}

// The replay panel names what it replays: the solid part's sort and fills,
// the glenz part's additions (it sorts nothing).
TEST(SortReplay, ThePanelsTitleSaysWhatThePartReplays) {
    const Timeline& timeline = default_run();
    struct Case {
        TimelinePosition frame;
        int step;
        const char* title;
    };
    for (const Case& c :
         {Case{100, 2, "sort replay: step 2 of 0-"}, Case{500, 3, "replay of the additions: step 3 of 0-6"},
          Case{719, 0, "replay of the additions: step 0 of 0-6"}}) {
        StudySettings settings;
        settings.overlays = overlay_sort;
        settings.step = c.step;
        const std::string text = draw_study_view(timeline, c.frame, settings, 640, 480).text;
        EXPECT_NE(text.find(std::string("\n") + c.title), std::string::npos) << text;
        EXPECT_EQ(text.find("sort replay") == std::string::npos, c.frame >= 360) << text;
    }
}

}  // namespace
}  // namespace kalvorin::testing
