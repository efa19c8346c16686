// The side overlay: the rotated corners seen from above (x across, z up,
// away from the eye), the eye and the picture's plane where the projection
// puts them, each face's outline from above with its depth sum and painter's
// place, the faces turned away dashed.
#include <algorithm>
#include <cmath>

#include "front_ends/study/overlays.h"
#include "geometry/project.h"

namespace kalvorin::front_ends {

namespace {

constexpr double side_units_per_step = 0.75;  // figure units per unit of the cube's coordinates
constexpr double side_margin = 15;            // around the cube's reach, in the cube's units
constexpr Rgb32 side_plane_colour = 0xFF8080FF;
constexpr Rgb32 side_sight_colour = 0xFF505050;
constexpr Rgb32 side_eye_colour = 0xFFFFFFFF;
constexpr Rgb32 side_text_colour = 0xFFC0C0C0;

// Where the figure puts a point of the cube's space seen from above.
struct SideStudyScale {
    double reach = 0;  // the cube's farthest corner from its centre, plus the margin
    double left = 4, top = 18;
    double x(double cube_x) const { return left + (cube_x + reach) * side_units_per_step; }
    double y(double cube_z) const { return top + (reach - cube_z) * side_units_per_step; }
    FramePoint at(double cube_x, double cube_z) const { return {x(cube_x), y(cube_z)}; }
};

// The painter's place of face f (1-6): its drawing position; 0 in the glenz part.
int study_painters_place(const FrameFacts& facts, int f) {
    if (facts.part != Part::solid) return 0;
    for (int i = 1; i <= face_count; ++i)
        if (facts.order[i] == f) return i;
    return 0;
}

}  // namespace

PanelFigure side_panel_figure(const FrameFacts& facts) {
    SideStudyScale s;
    for (int v = 1; v <= vertex_count; ++v) {
        const Vertex& m = facts.model[v];
        s.reach = std::max(s.reach, std::sqrt(double(m.x) * m.x + double(m.y) * m.y + double(m.z) * m.z));
    }
    s.reach = std::ceil(s.reach) + side_margin;
    const double eye_z = -static_cast<double>(viewer_distance);
    const double plot_right = s.x(s.reach), axis_x = plot_right + 8, column_x = axis_x + 10;
    PanelFigure figure;
    figure.width = static_cast<int>(std::ceil(column_x + 10 * 8 + 4));
    const double eye_y = s.y(eye_z);
    figure.height = static_cast<int>(std::ceil(eye_y + 10 + 2 * 16));
    figure.texts.push_back({"far: +z", {s.left, 0}, side_text_colour});

    // The sight lines from the eye to each corner, and where they pierce the
    // plane: the corner's projected offset from the picture's centre.
    const FramePoint eye = s.at(0, eye_z);
    for (int v = 1; v <= vertex_count; ++v) {
        const Vertex& r = facts.rotated[v];
        figure.lines.push_back({eye, s.at(r.x, r.z), side_sight_colour});
        // (A corner at or behind the eye, which the cube never reaches, pierces nothing.)
        if (r.z <= eye_z) continue;
        const double pierce = r.x * static_cast<double>(viewer_distance) / (r.z - eye_z);
        figure.dots.push_back({s.at(pierce, 0), side_sight_colour, 3});
    }
    figure.lines.push_back({s.at(-s.reach, 0), s.at(s.reach, 0), side_plane_colour});

    // Each face's outline from above, drawn a little inside itself so that two
    // faces' shared edges show side by side: the turned-away ones first, dashed.
    for (const bool seen : {false, true})
        for (int f = 1; f <= face_count; ++f) {
            if ((facts.turn[f] < 0) != seen) continue;
            const Face& face = facts.faces[f];
            const std::int16_t corners[4] = {face.corner1, face.corner2, face.corner3, face.corner4};
            double cx = 0, cz = 0;
            for (const std::int16_t c : corners) {
                cx += facts.rotated[c].x / 4.0;
                cz += facts.rotated[c].z / 4.0;
            }
            const auto inset = [&](std::int16_t c) {
                const Vertex& r = facts.rotated[c];
                return s.at(r.x + (cx - r.x) * 0.08, r.z + (cz - r.z) * 0.08);
            };
            for (int i = 0; i < 4; ++i)
                figure.lines.push_back(
                    {inset(corners[i]), inset(corners[(i + 1) % 4]), face_outline_colours[f], !seen});
        }
    for (int v = 1; v <= vertex_count; ++v)
        figure.dots.push_back({s.at(facts.rotated[v].x, facts.rotated[v].z), 0xFFFFFFFF, 3});
    figure.dots.push_back({eye, side_eye_colour, 5});
    figure.texts.push_back({"eye", {eye.x + 6, eye.y - 8}, side_eye_colour});

    // The depth sums on a scale of z beside the plot: each face's tick at its
    // corners' mean z (the sum over 4), a label with the sum and the painter's
    // place, the labels stacked farthest first.
    int by_depth[face_count];
    for (int f = 1; f <= face_count; ++f) by_depth[f - 1] = f;
    std::stable_sort(std::begin(by_depth), std::end(by_depth),
                     [&](int a, int b) { return facts.depth[a] > facts.depth[b]; });
    figure.lines.push_back(
        {{axis_x, s.y(s.reach - side_margin)}, {axis_x, s.y(side_margin - s.reach)}, side_text_colour});
    double next_top = 0;
    double label_y[face_count];
    for (int i = 0; i < face_count; ++i) {
        const double wanted = s.y(facts.depth[by_depth[i]] / 4.0) - 8;
        label_y[i] = i == 0 ? wanted : std::max(wanted, next_top);
        next_top = label_y[i] + 16;
    }
    for (int i = 0; i < face_count; ++i) {
        const int f = by_depth[i];
        const bool seen = facts.turn[f] < 0;
        const double tick_y = s.y(facts.depth[f] / 4.0);
        figure.lines.push_back({{axis_x - 4, tick_y}, {axis_x, tick_y}, face_outline_colours[f]});
        figure.lines.push_back({{axis_x, tick_y}, {column_x - 2, label_y[i] + 8}, face_outline_colours[f], !seen});
        const int place = study_painters_place(facts, f);
        figure.texts.push_back(
            {place > 0 ? text_format("F%d %d #%d", f, facts.depth[f], place) : text_format("F%d %d", f, facts.depth[f]),
             {column_x, label_y[i]},
             face_outline_colours[f]});
    }
    figure.lines.push_back({{s.left, eye_y + 18}, {s.left + 20, eye_y + 18}, side_plane_colour});
    figure.texts.push_back(
        {text_format("plane z 0, eye z %d", static_cast<int>(eye_z)), {s.left + 26, eye_y + 10}, side_text_colour});
    figure.texts.push_back({"dashed: turned away", {s.left + 26, eye_y + 26}, side_text_colour});
    return figure;
}

void add_side_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const FrameFacts& facts = in.facts;
    OverlayPanel panel{"side: from above, x across, z up (away from the eye)", {}, PanelSide::right, true, {}, -1};
    panel.figure = side_panel_figure(facts);
    panel.lines.push_back(
        text_format("eye x 0, z %d; the picture's plane z 0, at scale 1", -static_cast<int>(viewer_distance)));
    panel.lines.push_back(
        text_format("grey: sight lines, crossing it at column - %d", static_cast<int>(centre_column)));
    // The corners' x and z, four a line.
    for (int first = 1; first <= vertex_count; first += 4) {
        std::string corners = first == 1 ? "corners x,z:" : "            ";
        for (int v = first; v < first + 4 && v <= vertex_count; ++v)
            corners += text_format(" %d (%d,%d)", v, facts.rotated[v].x, facts.rotated[v].z);
        panel.lines.push_back(corners);
    }
    for (int f = 1; f <= face_count; ++f) {
        const int place = study_painters_place(facts, f);
        const std::string where =
            place > 0 ? text_format("place %d of %d", place, face_count) : std::string("no sort (glenz)");
        panel.lines.push_back(text_format("face %d: depth sum %d, %s, %s", f, facts.depth[f], where.c_str(),
                                          facts.turn[f] < 0 ? "seen" : "turned away"));
    }
    marks.panels.push_back(panel);
}

}  // namespace kalvorin::front_ends
