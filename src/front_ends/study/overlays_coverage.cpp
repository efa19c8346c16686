// The coverage overlay: how many faces' fills lie over each pixel, as a map
// over the picture in a colour for each count, and its legend with how many
// pixels have each count.
#include "front_ends/study/overlays.h"

namespace kalvorin::front_ends {

namespace {

std::string faces_text(int count) { return text_format(count == 1 ? "%d face" : "%d faces", count); }

// The map's value of a pixel only faces turned away lie over.
constexpr std::uint8_t turned_away_only = face_count + 1;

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
    FaceCounts drawn;
    if (solid) drawn = face_counts(in.regions, seen);
    OverlayPanel panel{"coverage: how many faces lie over each pixel", {}, PanelSide::left, true, {}, -1};
    panel.lines.push_back(solid ? "the six faces' fills, turned away too; seen: those filled"
                                : "the six faces, each added: a pixel's colour is their sum");
    panel.line_keys.assign(panel.lines.size(), 0);
    // The map's colours, where it is drawn (a picture of cells has none).
    const bool map_drawn = in.settings.marks == StudyMarks::pixels;
    long covered = 0, face_pixels = 0, drawn_covered = 0, drawn_pixels = 0;
    for (int count = 1; count <= face_count; ++count) {
        std::string line = "   " + faces_text(count) +
                           (map_drawn ? ", " + std::string(coverage_colour_names[count]) : "") + ": " +
                           text_format("%ld pixels", all.pixels[count]);
        if (solid) line += text_format("; seen faces: %ld", drawn.pixels[count]);
        panel.lines.push_back(line);
        panel.line_keys.push_back(coverage_colours[count]);
        covered += all.pixels[count];
        face_pixels += count * all.pixels[count];
        drawn_covered += drawn.pixels[count];
        drawn_pixels += count * drawn.pixels[count];
    }
    OverlayMap map;
    map.values = std::move(all.counts);
    for (int count = 1; count <= face_count; ++count)
        map.colours[static_cast<std::size_t>(count)] = coverage_colours[count];
    if (solid) {
        // What the faces seen leave uncovered, only faces turned away lie
        // over: the solid part leaves it as the cleared plane has it.
        for (std::size_t i = 0; i < map.values.size(); ++i)
            if (map.values[i] != 0 && drawn.counts[i] == 0) map.values[i] = turned_away_only;
        map.colours[turned_away_only] = turned_away_only_colour;
        panel.lines.push_back(text_format("   under turned-away faces only%s%s: %ld pixels", map_drawn ? ", " : "",
                                          map_drawn ? turned_away_only_name : "", covered - drawn_covered));
        panel.line_keys.push_back(turned_away_only_colour);
    }
    panel.lines.push_back(text_format("covered: %ld pixels, %ld face pixels in all", covered, face_pixels));
    if (solid)
        panel.lines.push_back(
            text_format("by the seen faces: %ld pixels, %ld face pixels", drawn_covered, drawn_pixels));
    marks.panels.push_back(panel);
    marks.map = std::move(map);
}

}  // namespace kalvorin::front_ends
