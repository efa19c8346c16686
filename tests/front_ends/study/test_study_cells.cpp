// The view as a home that draws its picture in character cells takes it
// (the terminal's block symbols): the marks that fit in a cell, against the
// corners projected and the back-face test worked out the plain way, and a
// text that speaks of no mark such a picture cannot carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "overlay_support.h"

namespace kalvorin::testing {
namespace {

StudyView cells_view(TimelinePosition n, unsigned overlays, unsigned experiments = 0,
                     StudyMarks marks = StudyMarks::cells, StudyPoint pixel = {160, 100}, int corner = 1) {
    StudySettings settings;
    settings.overlays = overlays;
    settings.experiments = experiments;
    settings.pixel = pixel;
    settings.corner = static_cast<std::int16_t>(corner);
    settings.marks = marks;
    return draw_study_view(default_run(), n, settings, 640, 480);
}

// The middle of a face's four projected corners, each at its pixel's centre.
FramePoint plain_centre(int f) {
    double x = 0, y = 0;
    for (const int corner : reference_faces[f].corners) {
        x += screen_points[corner].x + 0.5;
        y += screen_points[corner].y + 0.5;
    }
    return {x / 4, y / 4};
}

TEST(StudyCells, TheMarksThatFitACellAreTheFacesNumbersAtTheirCentresTheCornerAndThePixel) {
    struct Case {
        TimelinePosition frame;
        int edge_on_face;  // the face the rounded corners decide for (docs/study.md), 0: none
    };
    for (const Case c : {Case{100, 0}, Case{122, 1}, Case{500, 0}}) {
        const StudyPoint pixel{37, 150};
        const int corner = 6;
        const StudyView view = cells_view(c.frame, overlay_faces | overlay_turn | overlay_pixel | overlay_numbers, 0,
                                          StudyMarks::cells, pixel, corner);
        place_cube_for_frame(static_cast<int>(c.frame % 360));
        std::vector<OverlayCellMark> want;
        for (int f = 0; f < 6; ++f)
            want.push_back(
                {plain_centre(f), plain_turn(f) < 0 ? CellMarkKind::face_seen : CellMarkKind::face_turned_away, f + 1});
        // The turn overlay adds the edge-on face's own mark (the faces overlay numbers the others).
        if (c.edge_on_face != 0)
            want.push_back({plain_centre(c.edge_on_face - 1), CellMarkKind::face_edge_on, c.edge_on_face});
        want.push_back({{screen_points[corner].x + 0.5, screen_points[corner].y + 0.5}, CellMarkKind::corner});
        want.push_back({{pixel.x + 0.5, pixel.y + 0.5}, CellMarkKind::pixel});
        std::vector<OverlayCellMark> got = view.cell_marks;
        const auto by_kind = [](const OverlayCellMark& a, const OverlayCellMark& b) {
            return std::tie(a.kind, a.face) < std::tie(b.kind, b.face);
        };
        std::sort(got.begin(), got.end(), by_kind);
        std::sort(want.begin(), want.end(), by_kind);
        ASSERT_EQ(got.size(), want.size()) << "frame " << c.frame;
        for (std::size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << "frame " << c.frame << ", mark " << i;
            EXPECT_EQ(got[i].face, want[i].face) << "frame " << c.frame << ", mark " << i;
            EXPECT_NEAR(got[i].at.x, want[i].at.x, 1e-9) << "frame " << c.frame << ", mark " << i;
            EXPECT_NEAR(got[i].at.y, want[i].at.y, 1e-9) << "frame " << c.frame << ", mark " << i;
        }
    }
    // Without the faces overlay the turn overlay numbers the faces seen.
    const StudyView turn = cells_view(100, overlay_turn);
    place_cube_for_frame(100);
    std::vector<int> numbered;
    for (const OverlayCellMark& m : turn.cell_marks) numbered.push_back(m.face);
    std::vector<int> seen;
    for (int f = 0; f < 6; ++f)
        if (plain_turn(f) < 0) seen.push_back(f + 1);
    EXPECT_EQ(numbered, seen);
}

// The words that speak of the marks a picture of cells does not carry: the
// outlines (dashed where turned away), the turn overlay's arrows and its
// labels' legend, the palette grid's frames and underlines, an experiment's
// hatching, the coverage map's colours.
const char* const pixel_mark_words[] = {"outline", "dashed", "arrow",  "label",  "framed",  "underlined",
                                        "marked",  "hatch",  ", blue", ", grey", ", orange"};

std::vector<std::string> words_in(const std::string& text) {
    std::vector<std::string> found;
    for (const char* word : pixel_mark_words)
        if (text.find(word) != std::string::npos) found.push_back(word);
    return found;
}

TEST(StudyCells, TheTextSpeaksOnlyOfTheMarksACellCanCarry) {
    const unsigned experiment_of_part[] = {experiment_no_sort | experiment_no_cull, experiment_glenz_fill};
    for (const TimelinePosition n : {TimelinePosition{122}, TimelinePosition{500}}) {
        const unsigned experiment = experiment_of_part[n >= 360 ? 1 : 0];
        for (unsigned overlay = 1; overlay <= every_overlay; overlay <<= 1) {
            EXPECT_EQ(words_in(cells_view(n, overlay).text), std::vector<std::string>{})
                << "frame " << n << ", overlay bit " << overlay;
        }
        EXPECT_EQ(words_in(cells_view(n, every_overlay, experiment).text), std::vector<std::string>{})
            << "frame " << n << ", every overlay and an experiment";
        // The view of pixels says them: the words are the ones its text uses.
        const std::vector<std::string> in_pixels =
            words_in(cells_view(n, every_overlay, experiment, StudyMarks::pixels).text);
        for (const char* word : {"outline", "arrow", "label", "framed", "underlined", "marked", ", orange"})
            EXPECT_NE(std::find(in_pixels.begin(), in_pixels.end(), word), in_pixels.end())
                << "frame " << n << ": the view of pixels does not say '" << word << "'";
        // The numbers themselves are the same in both.
        const std::vector<std::string> cells =
            lines_of(cells_view(n, overlay_order | overlay_corners | overlay_numbers).text);
        const std::vector<std::string> pixels =
            lines_of(cells_view(n, overlay_order | overlay_corners | overlay_numbers, 0, StudyMarks::pixels).text);
        EXPECT_EQ(cells, pixels) << "frame " << n;
    }
}

}  // namespace
}  // namespace kalvorin::testing
