// The side overlay against independent calculations: the cube's corners
// turned by the documented fixed point in plain ints (the frame's angles 2,
// 4 and 1 degrees a frame about x, y and z) and near the true sines and
// cosines in double precision, the depth sums and the painter's places
// worked out from the rules, and its
// figure's points on one scale seen from above, the eye 200 in front of the
// plane z = 0 that is drawn at scale 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "front_ends/study/panel_figure.h"
#include "front_ends/study/study_canvas.h"
#include "overlay_support.h"

namespace kalvorin::testing {
namespace {

constexpr int eye_distance = 200;  // the viewer at z = -200, the plane z = 0 at scale 1

struct Turned {
    double x, y, z;
};

// Corner v (1-8) of the model (bit 0 of v - 1: +x, bit 1: +y, bit 2: +z, half
// side 50) turned by Ry, then Rx, then Rz by the frame's true angles.
Turned turned_corner(int k, int v) {
    const auto rad = [](int d) { return (d % 360) * std::numbers::pi / 180; };
    const double ax = rad(2 * k), ay = rad(4 * k), az = rad(k);
    const int bits = v - 1;
    const double x = (bits & 1) ? 50 : -50, y = (bits & 2) ? 50 : -50, z = (bits & 4) ? 50 : -50;
    const double x1 = std::cos(ay) * x + std::sin(ay) * z, z1 = -std::sin(ay) * x + std::cos(ay) * z;
    const double y2 = std::cos(ax) * y - std::sin(ax) * z1, z2 = std::sin(ax) * y + std::cos(ax) * z1;
    const double x3 = std::cos(az) * x1 - std::sin(az) * y2;
    return {x3, std::sin(az) * x1 + std::cos(az) * y2, z2};
}

// The same corner by the program's documented fixed point: a table of each
// whole degree's sine and cosine times 16384, rounded (halves away from 0),
// each product floored after the shift by 14, the same three turns.
struct Fixed {
    int x, y, z;
};
Fixed fixed_corner(int k, int v) {
    const auto table = [](int d, bool cosine) {
        const double r = (d % 360) * std::numbers::pi / 180;
        return static_cast<int>(std::lround(16384 * (cosine ? std::cos(r) : std::sin(r))));
    };
    const auto product = [](int t, int c) { return (t * c) >> 14; };  // floored
    const int ax = 2 * k % 360, ay = 4 * k % 360, az = k % 360;
    const int bits = v - 1;
    const int x = (bits & 1) ? 50 : -50, y = (bits & 2) ? 50 : -50, z = (bits & 4) ? 50 : -50;
    const int x1 = product(table(ay, true), x) + product(table(ay, false), z);
    const int z1 = product(-table(ay, false), x) + product(table(ay, true), z);
    int y2 = y, z2 = z1;
    if (ax != 0) {
        y2 = product(table(ax, true), y) - product(table(ax, false), z1);
        z2 = product(table(ax, false), y) + product(table(ax, true), z1);
    }
    int x3 = x1, y3 = y2;
    if (az != 0) {
        x3 = product(table(az, true), x1) - product(table(az, false), y2);
        y3 = product(table(az, false), x1) + product(table(az, true), y2);
    }
    return {x3, y3, z2};
}

// The painter's places of the faces (0-5): the stable sort by descending depth.
std::array<int, 6> places_of(const std::array<int, 6>& depth) {
    std::array<int, 6> faces{0, 1, 2, 3, 4, 5}, place{};
    std::stable_sort(faces.begin(), faces.end(), [&](int a, int b) { return depth[a] > depth[b]; });
    for (int i = 0; i < 6; ++i) place[faces[i]] = i + 1;
    return place;
}

const std::vector<int> frames = {0, 45, 100, 122, 200, 359, 360, 444, 500, 719};

TEST(SideOverlay, SaysEachFacesDepthSumPlaceAndTurnAsTheRulesGiveThem) {
    const Timeline& timeline = default_run();
    for (const int n : frames) {
        const std::vector<std::string> lines = lines_of(view_of(timeline, n, overlay_side).text);
        const int k = n % 360;
        place_cube_for_frame(k);  // for the back-face test on the program's screen points
        const bool solid = n < 360;
        std::array<int, 6> depth{};
        for (int f = 0; f < 6; ++f)
            for (const int c : reference_faces[f].corners) depth[f] += fixed_corner(k, c).z;
        const std::array<int, 6> place = places_of(depth);
        for (int f = 0; f < 6; ++f) {
            // Near the sum of the corners' z turned exactly (the floors and the
            // table's rounding take a little off each).
            double exact = 0;
            for (const int c : reference_faces[f].corners) exact += turned_corner(k, c).z;
            EXPECT_NEAR(depth[f], exact, 12.0) << "frame " << n << " face " << f + 1;
            const bool seen = plain_turn(f) < 0;
            const std::string want =
                text_format("face %d: depth sum %d, ", f + 1, depth[f]) +
                (solid ? text_format("place %d of 6, ", place[f]) : std::string("no sort (glenz), ")) +
                (seen ? "seen" : "turned away");
            EXPECT_NE(std::find(lines.begin(), lines.end(), want), lines.end()) << "frame " << n << ": " << want;
        }
        // The corners' x and z: the fixed point's, near the exact turn's.
        std::string corners;
        for (const std::string& line : lines)
            if (line.starts_with("corners x,z:") || (!corners.empty() && line.starts_with("            ")))
                corners += line.substr(12);
        int found = 0;
        for (std::size_t at = 0; (at = corners.find('(', at)) != std::string::npos; ++at) {
            int v = 0, x = 0, z = 0;
            ASSERT_EQ(std::sscanf(corners.c_str() + at - 2, "%d (%d,%d)", &v, &x, &z), 3) << corners;
            ASSERT_EQ(v, ++found) << corners;
            EXPECT_EQ(x, fixed_corner(k, v).x) << "frame " << n << " corner " << v;
            EXPECT_EQ(z, fixed_corner(k, v).z) << "frame " << n << " corner " << v;
            EXPECT_NEAR(x, turned_corner(k, v).x, 4.0) << "frame " << n << " corner " << v;
            EXPECT_NEAR(z, turned_corner(k, v).z, 4.0) << "frame " << n << " corner " << v;
        }
        EXPECT_EQ(found, 8) << "frame " << n;
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            text_format("eye x 0, z %d; the picture's plane z 0, at scale 1", -eye_distance)),
                  lines.end())
            << "frame " << n;
    }
}

const FigureDot* dot_near(const PanelFigure& figure, FramePoint at, double reach, int size) {
    for (const FigureDot& d : figure.dots)
        if (d.size == size && std::hypot(d.at.x - at.x, d.at.y - at.y) <= reach) return &d;
    return nullptr;
}

TEST(SideOverlay, PlotsCornersEyePlaneAndFacesOnOneScaleSeenFromAbove) {
    const Timeline& timeline = default_run();
    for (const int n : frames) {
        FrameFacts facts;
        {
            const ProgramStateKeeper kept;
            place_frame(timeline, n, facts);
        }
        const PanelFigure figure = side_panel_figure(facts);
        place_cube_for_frame(n % 360);
        // The corners' dots (white, 3 units): the two farthest apart in x fix
        // the scale and the origin; x runs across, z up.
        std::vector<FigureDot> corners;
        for (const FigureDot& d : figure.dots)
            if (d.colour == 0xFFFFFFFF && d.size == 3) corners.push_back(d);
        ASSERT_EQ(corners.size(), 8u) << "frame " << n;
        int lo = 1, hi = 1;
        for (int v = 1; v <= 8; ++v) {
            if (rotated_vertices[v].x < rotated_vertices[lo].x) lo = v;
            if (rotated_vertices[v].x > rotated_vertices[hi].x) hi = v;
        }
        const double k =
            (corners[hi - 1].at.x - corners[lo - 1].at.x) / (rotated_vertices[hi].x - rotated_vertices[lo].x);
        ASSERT_GT(k, 0) << "frame " << n;
        const double ox = corners[lo - 1].at.x - k * rotated_vertices[lo].x;
        const double oy = corners[lo - 1].at.y + k * rotated_vertices[lo].z;
        const auto at = [&](double x, double z) { return FramePoint{ox + k * x, oy - k * z}; };
        for (int v = 1; v <= 8; ++v) {
            const FramePoint want = at(rotated_vertices[v].x, rotated_vertices[v].z);
            EXPECT_NEAR(corners[v - 1].at.x, want.x, 1e-9) << "frame " << n << " corner " << v;
            EXPECT_NEAR(corners[v - 1].at.y, want.y, 1e-9) << "frame " << n << " corner " << v;
            // Its sight line pierces the plane at its projected column's offset
            // from the centre (rounded to the pixel).
            const double pierce = screen_points[v].x - 160;
            bool pierced = false;
            for (const FigureDot& d : figure.dots)
                pierced = pierced || (d.colour != 0xFFFFFFFF && std::abs(d.at.y - oy) < 1e-9 &&
                                      std::abs(d.at.x - at(pierce, 0).x) <= k * 0.5 + 1e-9);
            EXPECT_TRUE(pierced) << "frame " << n << " corner " << v;
        }
        // The eye, 200 in front of the plane; the plane a line across at z = 0, past the cube.
        EXPECT_NE(dot_near(figure, at(0, -eye_distance), 1e-9, 5), nullptr) << "frame " << n;
        EXPECT_TRUE(std::any_of(figure.lines.begin(), figure.lines.end(),
                                [&](const FigureLine& l) {
                                    return std::abs(l.from.y - oy) < 1e-9 && std::abs(l.to.y - oy) < 1e-9 &&
                                           std::min(l.from.x, l.to.x) < at(-87, 0).x &&
                                           std::max(l.from.x, l.to.x) > at(87, 0).x;
                                }))
            << "frame " << n;
        // Each face's outline from above: along each of its four edges a line in
        // its colour, dashed when the face is turned away, near the two corners.
        for (int f = 0; f < 6; ++f) {
            const bool away = plain_turn(f) >= 0;
            const int* c = reference_faces[f].corners;
            for (int i = 0; i < 4; ++i) {
                const FramePoint a = corners[c[i] - 1].at, b = corners[c[(i + 1) % 4] - 1].at;
                const double reach = 0.15 * 100 * k;
                EXPECT_TRUE(std::any_of(figure.lines.begin(), figure.lines.end(),
                                        [&](const FigureLine& l) {
                                            return l.colour == face_outline_colours[f + 1] && l.dashed == away &&
                                                   std::hypot(l.from.x - a.x, l.from.y - a.y) < reach &&
                                                   std::hypot(l.to.x - b.x, l.to.y - b.y) < reach;
                                        }))
                    << "frame " << n << " face " << f + 1 << " edge " << i;
            }
        }
        // The depth labels, farthest first from the top, each in its face's colour.
        std::array<int, 6> depth{};
        for (int f = 0; f < 6; ++f)
            for (const int corner : reference_faces[f].corners) depth[f] += rotated_vertices[corner].z;
        const std::array<int, 6> place = places_of(depth);
        std::vector<std::pair<double, int>> labels;  // y, face
        for (int f = 0; f < 6; ++f) {
            const std::string want =
                n < 360 ? text_format("F%d %d #%d", f + 1, depth[f], place[f]) : text_format("F%d %d", f + 1, depth[f]);
            const auto t = std::find_if(figure.texts.begin(), figure.texts.end(),
                                        [&](const FigureText& x) { return x.text == want; });
            ASSERT_NE(t, figure.texts.end()) << "frame " << n << ": " << want;
            EXPECT_EQ(t->colour, face_outline_colours[f + 1]);
            labels.push_back({t->at.y, f});
        }
        std::sort(labels.begin(), labels.end());
        for (std::size_t i = 1; i < labels.size(); ++i)
            EXPECT_GE(depth[labels[i - 1].second], depth[labels[i].second]) << "frame " << n;
        // The figure holds what it draws.
        for (const FigureDot& d : figure.dots) {
            EXPECT_GE(d.at.x, 0);
            EXPECT_LE(d.at.x, figure.width);
            EXPECT_GE(d.at.y, 0);
            EXPECT_LE(d.at.y, figure.height);
        }
    }
}

TEST(SideOverlay, IsDrawnInItsPanelAndTurnsWithTheFrameShown) {
    const Timeline& timeline = default_run();
    const StudyView bare = view_of(timeline, 100, 0, 1920, 720);
    const StudyView side = view_of(timeline, 100, overlay_side, 1920, 720);
    const StudyView next = view_of(timeline, 101, overlay_side, 1920, 720);
    // Every face's colour is drawn (no other overlay draws outlines), outside the picture's cube.
    for (int f = 1; f <= 6; ++f)
        EXPECT_GT(std::count(side.pixels.begin(), side.pixels.end(), face_outline_colours[f]), 20) << f;
    EXPECT_EQ(std::count(bare.pixels.begin(), bare.pixels.end(), face_outline_colours[1]), 0);
    EXPECT_NE(side.pixels, next.pixels);
    // The figure's units are the text's: at twice the text scale, a line twice as long and wide.
    PanelFigure figure;
    figure.width = 30;
    figure.height = 10;
    figure.lines.push_back({{2, 3}, {22, 3}, 0xFF00FF00});
    figure.lines.push_back({{2, 8}, {22, 8}, 0xFFFF0000, true});
    EXPECT_EQ(panel_figure_size(figure, 2).w, 60);
    EXPECT_EQ(panel_figure_size(figure, 2).h, 20);
    StudyCanvas canvas(100, 50);
    draw_panel_figure(canvas, figure, 10, 20, 2);
    int green = 0, red = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            const Rgb32 c = canvas.at(x, y);
            if (c == 0xFF00FF00) {
                ++green;
                EXPECT_TRUE(x >= 13 && x <= 55 && y >= 25 && y <= 27) << x << "," << y;
            }
            if (c == 0xFFFF0000) ++red;
        }
    // From x 14 to 54 at y 26, 2 pixels wide: columns 13-54, rows 25 and 26.
    EXPECT_EQ(green, 42 * 2);
    // Dashed: on for 8 pixels along it, then off for 8.
    EXPECT_EQ(canvas.at(18, 36), 0xFFFF0000u);
    EXPECT_EQ(canvas.at(26, 36), 0xFF000000u);
    EXPECT_EQ(canvas.at(34, 36), 0xFFFF0000u);
    EXPECT_GT(red, 0);
    // A curve of samples 2, 2, 8 from x 0 to 20, drawn at (10, 40) at scale 1:
    // every column from 10 to 30 holds it, within rows 42-48, level along the
    // first two samples, then rising with no gap from column to column.
    PanelFigure plot;
    plot.curves.push_back({0, 20, std::make_shared<const std::vector<float>>(std::vector<float>{2, 2, 8}), 0xFF0000FF});
    StudyCanvas drawn(60, 60);
    draw_panel_figure(drawn, plot, 10, 40, 1);
    int low[60], high[60];
    for (int x = 0; x < 60; ++x) {
        low[x] = 60;
        high[x] = -1;
        for (int y = 0; y < 60; ++y)
            if (drawn.at(x, y) == 0xFF0000FFu) {
                low[x] = std::min(low[x], y);
                high[x] = std::max(high[x], y);
            }
        if (x < 10 || x > 30) {
            EXPECT_EQ(high[x], -1) << x;
            continue;
        }
        EXPECT_GE(low[x], 42) << x;
        EXPECT_LE(high[x], 48) << x;
        if (x <= 19) {
            EXPECT_EQ(low[x], 42) << x;
        } else {
            EXPECT_GE(low[x], low[x - 1]) << x;
            EXPECT_LE(low[x], high[x - 1] + 1) << x;
        }
    }
    EXPECT_EQ(drawn.at(30, 48), 0xFF0000FFu);
}

}  // namespace
}  // namespace kalvorin::testing
