// The coverage overlay: how many faces' fills lie over each pixel, as a map
// over the picture in a colour for each count, and its legend with how many
// pixels have each count.
#include "front_ends/study/overlays.h"

namespace kalvorin::front_ends {

namespace {

std::string faces_text(int count) { return text_format(count == 1 ? "%d face" : "%d faces", count); }

}  // namespace

void add_coverage_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const bool solid = in.facts.part == Part::solid;
    // Every face's fill: all six are added in the glenz part; in the solid
    // part the same six, and apart the ones it fills, the faces seen.
    bool every[face_count + 1], seen[face_count + 1];
    for (int f = 0; f <= face_count; ++f) {
        every[f] = f >= 1;
        seen[f] = f >= 1 && in.facts.turn[f] < 0;  // face_turn below 0: turned toward the viewer
    }
    FaceCounts all = face_counts(in.regions, every);
    OverlayPanel panel{"coverage: how many faces lie over each pixel", {}, PanelSide::left, true, {}, -1};
    panel.lines.push_back(solid ? "the six faces' fills, turned away too; seen: those filled"
                                : "the six faces, each added: a pixel's colour is their sum");
    long covered = 0, face_pixels = 0;
    FaceCounts drawn;
    if (solid) drawn = face_counts(in.regions, seen);
    panel.line_keys.assign(panel.lines.size(), 0);
    for (int count = 1; count <= face_count; ++count) {
        std::string line = "   " + faces_text(count) + ", " + coverage_colour_names[count] + ": " +
                           text_format("%ld pixels", all.pixels[count]);
        if (solid) line += text_format("; seen faces: %ld", drawn.pixels[count]);
        panel.lines.push_back(line);
        panel.line_keys.push_back(coverage_colours[count]);
        covered += all.pixels[count];
        face_pixels += count * all.pixels[count];
    }
    panel.lines.push_back(text_format("covered: %ld pixels, %ld face pixels in all", covered, face_pixels));
    if (solid) {
        long drawn_covered = 0, drawn_pixels = 0;
        for (int count = 1; count <= face_count; ++count) {
            drawn_covered += drawn.pixels[count];
            drawn_pixels += count * drawn.pixels[count];
        }
        // What the faces seen leave uncovered, only faces turned away lie over.
        panel.lines.push_back(
            text_format("by the seen faces: %ld pixels, %ld face pixels", drawn_covered, drawn_pixels));
        panel.lines.push_back(text_format("under turned-away faces only: %ld pixels", covered - drawn_covered));
    }
    marks.panels.push_back(panel);
    OverlayMap map;
    map.values = std::move(all.counts);
    for (int count = 1; count <= face_count; ++count)
        map.colours[static_cast<std::size_t>(count)] = coverage_colours[count];
    marks.map = std::move(map);
}

}  // namespace kalvorin::front_ends
