// What the overlays' tests share: a view's text as lines, a view drawn
// with some overlays, and the back-face test worked out in plain ints.
#pragma once

#include <array>
#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "study_support.h"
#include "support/reference_picture.h"

namespace kalvorin::testing {

// The lines of a view's text.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline StudyView view_of(const Timeline& timeline, TimelinePosition n, unsigned overlays, int width = 640,
                         int height = 480, StudyPoint pixel = {160, 100}, bool labels = true) {
    StudySettings settings;
    settings.overlays = overlays;
    settings.pixel = pixel;
    settings.labels = labels;
    return draw_study_view(timeline, n, settings, width, height);
}

// Twice the signed area of a face's first three corners, in plain ints.
inline int plain_turn(int f) {
    const ScreenPoint p1 = screen_points[reference_faces[f].corners[0]];
    const ScreenPoint p2 = screen_points[reference_faces[f].corners[1]];
    const ScreenPoint p3 = screen_points[reference_faces[f].corners[2]];
    return (p2.x - p1.x) * (p1.y - p3.y) - (p2.y - p1.y) * (p1.x - p3.x);
}

// The exact normal of face f (0-5) of frame k against the line of sight:
// the model turned by R = Rz * Rx * Ry (the true angles 2k, 4k, k), the
// normal (c2 - c1) x (c3 - c1), dotted with the line from the eye at
// z = -200 to corner 1. Its sign at frame 0, face 1 (seen) fixes the sense.
inline double exact_facing(int k, int f) {
    const auto rad = [](int d) { return (d % 360) * std::numbers::pi / 180; };
    const double ax = rad(2 * k), ay = rad(4 * k), az = rad(k);
    using M = std::array<std::array<double, 3>, 3>;
    const M ry{{{std::cos(ay), 0, std::sin(ay)}, {0, 1, 0}, {-std::sin(ay), 0, std::cos(ay)}}};
    const M rx{{{1, 0, 0}, {0, std::cos(ax), -std::sin(ax)}, {0, std::sin(ax), std::cos(ax)}}};
    const M rz{{{std::cos(az), -std::sin(az), 0}, {std::sin(az), std::cos(az), 0}, {0, 0, 1}}};
    const auto times = [](const M& a, const M& b) {
        M c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int l = 0; l < 3; ++l) c[i][j] += a[i][l] * b[l][j];
        return c;
    };
    const M r = times(rz, times(rx, ry));
    std::array<std::array<double, 3>, 3> c{};
    for (int i = 0; i < 3; ++i) {
        const Vertex& m = model_vertices[reference_faces[f].corners[i]];
        const double v[3] = {double(m.x), double(m.y), double(m.z)};
        for (int j = 0; j < 3; ++j) c[i][j] = r[j][0] * v[0] + r[j][1] * v[1] + r[j][2] * v[2];
    }
    const double u[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
    const double w[3] = {c[2][0] - c[0][0], c[2][1] - c[0][1], c[2][2] - c[0][2]};
    const double normal[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const double sight[3] = {c[0][0], c[0][1], c[0][2] + 200};
    return normal[0] * sight[0] + normal[1] * sight[1] + normal[2] * sight[2];
}

// Seen by the exact normal: the sense as at frame 0, face 1, which the test
// sees (n = -17956); a face edge-on within the doubles' rounding (|value|
// below a millionth of frame 0's) is not seen, as n = 0 is not.
inline bool exactly_seen(int k, int f) {
    const double facing = exact_facing(k, f), sense = exact_facing(0, 0);
    return std::abs(facing) > 1e-6 * std::abs(sense) && (facing < 0) == (sense < 0);
}

inline const Timeline& default_run() { return timeline_of(default_key_script); }

}  // namespace kalvorin::testing
