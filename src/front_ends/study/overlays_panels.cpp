// The overlays of numbers: the sort replay, the palette, the pixel and the
// rotation's products.
#include <algorithm>

#include "display/surface.h"
#include "front_ends/study/overlays.h"
#include "geometry/rotate.h"
#include "geometry/trig.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// Entry 0 is skipped, because places are counted from 1; only the first number goes without a
// space before it.
std::string order_text(const std::int16_t (&order)[face_count + 1]) {
    std::string text;
    for (int i = 1; i <= face_count; ++i) text += text_format(i == 1 ? "%d" : " %d", order[i]);
    return text;
}

// "0-63, 70, 72-75": the set entries of a set as runs.
std::string runs_text(const std::bitset<256>& set) {
    std::string text;
    for (int i = 0; i < 256; ++i) {
        if (!set[static_cast<std::size_t>(i)]) continue;
        int last = i;
        while (last + 1 < 256 && set[static_cast<std::size_t>(last + 1)]) ++last;
        text += (text.empty() ? "" : ", ") + (last == i ? text_format("%d", i) : text_format("%d-%d", i, last));
        // Moving i to the end of the run lets the loop's own step carry on after it. With 0-63 and
        // 70 set, i becomes 63, the clear entries 64 to 69 are passed over, and 70 is written
        // alone.
        i = last;
    }
    return text.empty() ? "none" : text;
}

// "a + b = c" or "a - b = c", an operand below 0 after the sign in
// brackets: "a - (-b)", never "a - -b".
std::string sum_text(int a, char sign, int b, int result) {
    return text_format(b < 0 ? "%d %c (%d) = %d" : "%d %c %d = %d", a, sign, b, result);
}

}  // namespace

// Turns one replay step into text. The kind decides which fields are read, so a field that a kind
// does not use never shows up in its line.
std::string describe_step(const ReplayStep& step, Part part) {
    switch (step.kind) {
    case ReplayKind::start:
        return part == Part::solid ? "start: draw_order " + order_text(step.order)
                                   : std::string("start: no sort in the glenz part");
    // pair is the first of two neighbouring places. Depths 120 and 300 read as an exchange, after
    // which the scan starts again from place 1; equal depths count as in order. When next_pair
    // reaches face_count there is no later place to compare it with, so the order stands.
    case ReplayKind::compare:
        // sort_step exchanges when the second depth is the greater.
        return step.exchanged
                   ? text_format("places %d,%d: %d < %d: exchange, scan from 1", step.pair, step.pair + 1,
                                 step.first_depth, step.second_depth)
                   : text_format("places %d,%d: %d >= %d: in order%s", step.pair, step.pair + 1, step.first_depth,
                                 step.second_depth, step.next_pair == face_count ? "; the order stands" : "");
    case ReplayKind::fill:
        return step.drawn ? text_format("place %d: face %d filled, colour %d (turn %d)", step.position, step.face,
                                        step.colour, step.turn)
                          : text_format("place %d: face %d left out (turn %d)", step.position, step.face, step.turn);
    case ReplayKind::add: return text_format("face %d added: +%d on its pixels", step.face, step.colour);
    }
    // Reached only when kind is none of the cases above.
    return {};
}

void add_sort_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const std::vector<ReplayStep>& steps = in.replay.steps;
    const ReplayStep& step = steps[in.step];
    // The glenz part sorts nothing: its replay is the six additions.
    OverlayPanel panel{
        text_format("%s: step %zu of 0-%zu", in.facts.part == Part::solid ? "sort replay" : "replay of the additions",
                    in.step, steps.size() - 1),
        {},
        PanelSide::right,
        true,
        {},
        -1};
    panel.lines.push_back(describe_step(step, in.facts.part));
    if (in.facts.part == Part::solid) {
        panel.lines.push_back("draw_order " + order_text(step.order));
        panel.lines.push_back("face_depth " + text_format("%d %d %d %d %d %d", step.depth[1], step.depth[2],
                                                          step.depth[3], step.depth[4], step.depth[5], step.depth[6]));
    }
    // The steps around this one.
    const std::size_t first = in.step >= 3 ? in.step - 3 : 0;
    for (std::size_t k = first; k < steps.size() && k <= first + 6; ++k) {
        if (k == in.step) panel.highlight = static_cast<int>(panel.lines.size());
        panel.lines.push_back(
            text_format("%s%2zu %s", k == in.step ? ">" : " ", k, describe_step(steps[k], in.facts.part).c_str()));
    }
    marks.panels.push_back(panel);
    if (step.kind == ReplayKind::compare) {
        add_face_outline(in, step.order[step.pair], highlight_colour, false, true, marks);
        add_face_outline(in, step.order[step.pair + 1], highlight_colour, false, true, marks);
    } else if (step.kind != ReplayKind::start) {
        add_face_outline(in, step.face, highlight_colour, false, true, marks);
    }
}

void add_palette_overlay(const OverlayInput& in, OverlayMarks& marks) {
    PaletteSwatches swatches;
    const ColourLookup lookup = build_colour_lookup(in.palette);
    std::copy(lookup.begin(), lookup.end(), swatches.colours.begin());
    swatches.used = colours_used(in.picture);
    swatches.ramp = in.ramp;
    const std::optional<int> lit = in.settings.lit;
    if (lit && *lit >= 0 && *lit < 256) swatches.lit = lit;
    OverlayPanel panel{"palette: the 256 DAC colours", {}, PanelSide::right, true, swatches, -1};
    // The room of the colour pointed at's line, kept, so that the panel does
    // not move as the pointer comes onto its colours.
    panel.reserve = "lit: colour 255, 6-bit 63 63 63, 8-bit 255 255 255, 64000 pixels";
    panel.reserve_line = !swatches.lit;
    panel.wraps = true;
    // The grid's marks, where it is drawn.
    const bool grid = in.settings.marks == StudyMarks::pixels;
    panel.lines.push_back((grid ? "used (framed): " : "used: ") + runs_text(swatches.used));
    panel.lines.push_back((in.facts.part == Part::glenz ? "the glenz ramp" : "the glenz part's ramp goes to") +
                          std::string(grid ? " (underlined): " : ": ") + runs_text(in.ramp));
    if (swatches.lit) {
        const auto index = static_cast<std::uint8_t>(*swatches.lit);
        const DacColour dac = in.palette[index];
        const auto pixels = std::count(in.picture.begin(), in.picture.end(), index);
        panel.lines.push_back(text_format("lit: colour %d, 6-bit %d %d %d, 8-bit %d %d %d, %ld pixels", index, dac.red,
                                          dac.green, dac.blue, dac_to_8bit(dac.red), dac_to_8bit(dac.green),
                                          dac_to_8bit(dac.blue), static_cast<long>(pixels)));
    }
    marks.panels.push_back(panel);
}

void add_pixel_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const int x = in.settings.pixel.x, y = in.settings.pixel.y;
    const std::uint8_t index = in.picture[static_cast<std::size_t>(y * plane_width + x)];
    const DacColour dac = in.palette[index];
    // The cross on the picture marks it; the corner the numbers follow has a diamond.
    OverlayPanel panel{text_format("pixel %d,%d (the cross%s)", x, y, in.settings.pinned ? "; pinned" : ""),
                       {},
                       PanelSide::right,
                       true,
                       {},
                       -1};
    panel.lines.push_back(text_format("colour %d", index));
    panel.lines.push_back(text_format("DAC 6-bit %d %d %d, 8-bit %d %d %d", dac.red, dac.green, dac.blue,
                                      dac_to_8bit(dac.red), dac_to_8bit(dac.green), dac_to_8bit(dac.blue)));
    // In the order they were drawn: the painter's order (solid), 1 to 6 (glenz).
    std::string over;
    for (int place = 1; place <= face_count; ++place) {
        const int f = in.facts.part == Part::solid ? in.facts.order[place] : place;
        if (in.coverage.covers[f]) over += text_format(" %d", f);
    }
    panel.lines.push_back("faces over it, in the order drawn:" + (over.empty() ? std::string(" none") : over));
    // Then those whose fill lies over it but that the solid part leaves out,
    // in the painter's order that passes them by.
    if (in.facts.part == Part::solid) {
        const std::size_t at = static_cast<std::size_t>(y * plane_width + x);
        std::string out;
        for (int place = 1; place <= face_count; ++place) {
            const int f = in.facts.order[place];
            const FaceRegion& region = in.regions.faces[f];
            if (in.coverage.covers[f] || region.size() <= at || region[at] == 0) continue;
            out += text_format("%sface %d (turned away, turn %d)", out.empty() ? " " : ", ", f, in.facts.turn[f]);
        }
        panel.lines.push_back("left out, over it too:" + (out.empty() ? std::string(" none") : out));
    }
    // The drawing steps that reached it, up to the step shown.
    const std::vector<ReplayStep>& steps = in.replay.steps;
    for (std::size_t k = in.replay.first_drawing; k < steps.size() && k <= in.step; ++k) {
        const ReplayStep& step = steps[k];
        if (!in.coverage.covers[step.face]) continue;
        const std::uint8_t before = steps[k - 1].pixel;
        if (step.kind == ReplayKind::add)
            panel.lines.push_back(
                text_format("face %d adds %d: %d + %d = %d", step.face, step.colour, before, step.colour, step.pixel));
        else
            panel.lines.push_back(
                text_format("place %d: face %d fills %d over %d", step.position, step.face, step.pixel, before));
    }
    marks.panels.push_back(panel);
    marks.markers.push_back({{x + 0.5, y + 0.5}, MarkerShape::cross});
    marks.cells.push_back({{x + 0.5, y + 0.5}, CellMarkKind::pixel});
}

void add_numbers_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const FrameFacts& facts = in.facts;
    const std::int16_t c = in.settings.corner;
    const Vertex& m = facts.model[c];
    RotationSteps s{};
    rotate_point_steps(facts.angle_x, facts.angle_y, facts.angle_z, m.x, m.y, m.z, s);
    const TrigEntry& ex = trig_table[facts.angle_x];
    const TrigEntry& ey = trig_table[facts.angle_y];
    const TrigEntry& ez = trig_table[facts.angle_z];
    OverlayPanel panel{"numbers: trig_table (x16384), products t*v>>14 (floored)", {}, PanelSide::left, true, {}, -1};
    panel.lines.push_back(text_format("angle x %3d: sin %6d cos %6d", facts.angle_x, ex.sine, ex.cosine));
    panel.lines.push_back(text_format("angle y %3d: sin %6d cos %6d", facts.angle_y, ey.sine, ey.cosine));
    panel.lines.push_back(text_format("angle z %3d: sin %6d cos %6d", facts.angle_z, ez.sine, ez.cosine));
    panel.lines.push_back(text_format("corner %d (the diamond): x %d y %d z %d", c, m.x, m.y, m.z));
    panel.lines.push_back("y: x1 = (cos*x>>14) + (sin*z>>14) = " +
                          sum_text(s.y_products[0], '+', s.y_products[1], s.x1));
    panel.lines.push_back("   z1 = (-sin*x>>14) + (cos*z>>14) = " +
                          sum_text(s.y_products[2], '+', s.y_products[3], s.z1));
    if (s.x_turned) {
        panel.lines.push_back("x: y2 = (cos*y>>14) - (sin*z1>>14) = " +
                              sum_text(s.x_products[0], '-', s.x_products[1], s.y2));
        panel.lines.push_back("   z2 = (sin*y>>14) + (cos*z1>>14) = " +
                              sum_text(s.x_products[2], '+', s.x_products[3], s.z2));
    } else {
        panel.lines.push_back("x: angle 0, no turn: y2 = y, z2 = z1");
    }
    if (s.z_turned) {
        panel.lines.push_back("z: x3 = (cos*x1>>14) - (sin*y2>>14) = " +
                              sum_text(s.z_products[0], '-', s.z_products[1], s.x3));
        panel.lines.push_back("   y3 = (sin*x1>>14) + (cos*y2>>14) = " +
                              sum_text(s.z_products[2], '+', s.z_products[3], s.y3));
    } else {
        panel.lines.push_back("z: angle 0, no turn: x3 = x1, y3 = y2");
    }
    panel.lines.push_back(text_format("rotated: x %d y %d z %d", s.x3, s.y3, s.z2));
    marks.panels.push_back(panel);
    marks.markers.push_back({pixel_centre(facts.screen[c]), MarkerShape::diamond});
    marks.cells.push_back({pixel_centre(facts.screen[c]), CellMarkKind::corner});
}

}  // namespace kalvorin::front_ends
