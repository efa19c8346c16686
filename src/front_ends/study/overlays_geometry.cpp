// The overlays of the cube's geometry: faces, order and corners.
#include <algorithm>
#include <cstdio>

#include "front_ends/study/overlays.h"

namespace kalvorin::front_ends {

// The text is built in a fixed buffer, so anything past 255 characters is cut off.
std::string text_format(const char* format, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

namespace {

// Gathers the four corner fields into the caller's array so that they can be looped over or
// indexed. The pointer returned is that same array and lives no longer than it.
const std::int16_t* corners_of(const Face& face, std::int16_t (&out)[4]) {
    out[0] = face.corner1;
    out[1] = face.corner2;
    out[2] = face.corner3;
    out[3] = face.corner4;
    return out;
}

}  // namespace

// Averages the four pixel centres by adding a quarter of each. Corners in columns 100, 140, 140
// and 100 give (100.5 + 140.5 + 140.5 + 100.5) / 4 = 120.5.
FramePoint face_centre(const FrameFacts& facts, int f) {
    std::int16_t corners[4];
    corners_of(facts.faces[f], corners);
    FramePoint centre;
    for (std::int16_t corner : corners) {
        const FramePoint p = pixel_centre(facts.screen[corner]);
        centre.x += p.x / 4;
        centre.y += p.y / 4;
    }
    return centre;
}

void add_face_outline(const OverlayInput& in, int f, Rgb32 colour, bool dashed, bool wide, OverlayMarks& marks) {
    // The border holds a pointer to the region, not a copy, so the regions must outlive the marks.
    marks.borders.push_back({&in.regions.faces[f], colour, dashed, wide});
}

namespace {

// face_turn is negative for a face turned toward the viewer (faces.h).
bool seen(const FrameFacts& facts, int f) { return facts.turn[f] < 0; }

}  // namespace

void add_faces_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const FrameFacts& facts = in.facts;
    const bool cells = in.settings.marks == StudyMarks::cells;
    OverlayPanel panel{cells ? "faces: numbered at their centres, face_turn (negative: seen)"
                             : "faces: the fill's outlines, face_turn (negative: seen)",
                       {},
                       PanelSide::left,
                       false,
                       {},
                       -1};
    // The faces turned away first, dashed; the faces seen over them.
    for (const bool seen_ones : {false, true})
        for (int f = 1; f <= face_count; ++f) {
            if (seen(facts, f) == seen_ones) add_face_outline(in, f, face_outline_colours[f], !seen_ones, false, marks);
        }
    for (int f = 1; f <= face_count; ++f) {
        std::int16_t corners[4];
        corners_of(facts.faces[f], corners);
        marks.labels.push_back(
            {text_format("F%d %d", f, facts.turn[f]), face_centre(facts, f), face_outline_colours[f]});
        marks.cells.push_back(
            {face_centre(facts, f), seen(facts, f) ? CellMarkKind::face_seen : CellMarkKind::face_turned_away, f});
        panel.lines.push_back(text_format("face %d: corners %d %d %d %d, turn %d: %s", f, corners[0], corners[1],
                                          corners[2], corners[3], facts.turn[f],
                                          seen(facts, f) ? "seen" : "turned away"));
    }
    marks.panels.push_back(panel);
}

void add_order_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const FrameFacts& facts = in.facts;
    // Without a sort, facts.order is only the face numbers in sequence, so places would say
    // nothing; the depths are listed by face and no labels are added.
    if (in.facts.part == Part::glenz) {
        OverlayPanel panel{"order: none in the glenz part", {}, PanelSide::left, true, {}, -1};
        panel.lines.push_back("every face is added, in face order");
        for (int f = 1; f <= face_count; ++f)
            panel.lines.push_back(text_format("face %d: depth %d", f, facts.depth[f]));
        marks.panels.push_back(panel);
        return;
    }
    OverlayPanel panel{"painter's order, farthest first", {}, PanelSide::left, true, {}, -1};
    for (int place = 1; place <= face_count; ++place) {
        const int f = facts.order[place];
        // sorted_depth is indexed by place, while the label below reads depth by face. If place 1
        // holds face 4, this line reads sorted_depth[1] and the label depth[4].
        panel.lines.push_back(text_format("place %d: face %d, depth %d, %s", place, f, facts.sorted_depth[place],
                                          seen(facts, f) ? "drawn" : "turned away, left out"));
        // A face turned away keeps its line in the panel but gets no label, as it is not drawn.
        if (seen(facts, f))
            marks.labels.push_back(
                {text_format("#%d depth %d", place, facts.depth[f]), face_centre(facts, f), face_outline_colours[f]});
    }
    marks.panels.push_back(panel);
}

void add_corners_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const FrameFacts& facts = in.facts;
    OverlayPanel panel{"corners: rotated x y z, projected column row", {}, PanelSide::left, true, {}, -1};
    for (int v = 1; v <= vertex_count; ++v) {
        const Vertex& r = facts.rotated[v];
        const ScreenPoint& s = facts.screen[v];
        panel.lines.push_back(text_format("%d: x %4d y %4d z %4d  col %3d row %3d", v, r.x, r.y, r.z, s.x, s.y));
        const FramePoint at = pixel_centre(s);
        marks.labels.push_back({text_format("%d", v), {at.x, at.y - 6}, label_colour});
        marks.markers.push_back({at, MarkerShape::dot});
    }
    marks.panels.push_back(panel);
}

}  // namespace kalvorin::front_ends
