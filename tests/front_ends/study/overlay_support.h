// What the overlays' tests share: a view's text as lines, a view drawn
// with some overlays, and the back-face test worked out in plain ints.
#pragma once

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

inline const Timeline& default_run() { return timeline_of(default_key_script); }

}  // namespace kalvorin::testing
