// The turn overlay: the back-face test of each face worked out with the
// frame's numbers, arrows along the corners it takes, and a mark on the faces
// whose exact corners would have decided otherwise.
#include "front_ends/study/overlays.h"

namespace kalvorin::front_ends {

namespace {

// A number in a formula: one below 0 in brackets.
std::string operand(int v) { return text_format(v < 0 ? "(%d)" : "%d", v); }

std::string difference(int a, int b) { return text_format("(%s-%s)", operand(a).c_str(), operand(b).c_str()); }

}  // namespace

void add_turn_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const TurnTests tests = turn_tests(in.facts);
    OverlayPanel panel{
        "turn: n = (x2-x1)*(y1-y3) - (y2-y1)*(x1-x3) in 16 bits, n < 0: seen", {}, PanelSide::right, true, {}, -1};
    if (in.settings.marks == StudyMarks::cells) {
        panel.lines.push_back("each face seen numbered at its centre; on cyan: edge-on");
    } else {
        panel.lines.push_back("arrows: corner 1 -> 2 -> 3 of each face seen; edge-on faces' in cyan");
        panel.lines.push_back("label F<face> <n>: the face's number, then its n");
    }
    // The edge-on faces' arrows over the others' (a shared edge runs both ways).
    std::vector<OverlayArrow> edge_on;
    for (int f = 1; f <= face_count; ++f) {
        const FaceTurnTest& t = tests.faces[f];
        const ScreenPoint p1 = t.points[0], p2 = t.points[1], p3 = t.points[2];
        panel.lines.push_back(text_format("face %d, corners %d %d %d: ", f, t.corners[0], t.corners[1], t.corners[2]) +
                              difference(p2.x, p1.x) + "*" + difference(p1.y, p3.y) + " - " + difference(p2.y, p1.y) +
                              "*" + difference(p1.x, p3.x));
        panel.lines.push_back(
            "  = " + operand(t.dx21) + "*" + operand(t.dy13) + " - " + operand(t.dy21) + "*" + operand(t.dx13) + " = " +
            operand(t.a) + " - " + operand(t.b) +
            text_format(" = %d %s: %s", t.n, t.seen() ? "< 0" : ">= 0", t.seen() ? "seen" : "turned away"));
        panel.lines.push_back(
            text_format("  exact corners: %.2f, %s", t.exact,
                        t.edge_on() ? "EDGE-ON: the other sign, the rounded corners decide" : "the same sign"));
        if (t.seen() && !t.edge_on()) {
            marks.arrows.push_back({pixel_centre(p1), pixel_centre(p2), arrow_colour});
            marks.arrows.push_back({pixel_centre(p2), pixel_centre(p3), arrow_colour});
        }
        if (t.edge_on()) {
            edge_on.push_back({pixel_centre(p1), pixel_centre(p2), edge_on_arrow_colour});
            edge_on.push_back({pixel_centre(p2), pixel_centre(p3), edge_on_arrow_colour});
        }
        // The faces seen (the faces overlay labels them all with the same number).
        if (((in.settings.overlays & overlay_faces) == 0 && t.seen()) || t.edge_on()) {
            marks.labels.push_back({text_format("F%d %d%s", f, t.n, t.edge_on() ? " edge-on" : ""),
                                    face_centre(in.facts, f), face_outline_colours[f]});
            marks.cells.push_back(
                {face_centre(in.facts, f), t.edge_on() ? CellMarkKind::face_edge_on : CellMarkKind::face_seen, f});
        }
    }
    marks.arrows.insert(marks.arrows.end(), edge_on.begin(), edge_on.end());
    marks.panels.push_back(panel);
}

}  // namespace kalvorin::front_ends
