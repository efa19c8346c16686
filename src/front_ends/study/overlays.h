// The overlays, each adding its marks (overlay_marks.h) for the frame
// shown. Every number comes from the program's own state or procedures
// (frame_redraw.h, sort_replay.h, study_facts.h); here it is only written out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "front_ends/command_line/study_options.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/overlay_marks.h"
#include "front_ends/study/sort_replay.h"
#include "front_ends/study/study_facts.h"

namespace kalvorin::front_ends {

// The marks a home draws on the picture. A view of pixels draws every
// overlay's marks: outlines (dashed for a face turned away), labels, arrows,
// dots and crosses, an experiment's hatching, the palette's grid. A picture
// of character cells (the terminal's block symbols) draws only the marks that
// fit in a cell (OverlayMarks::cells: the face numbers, the pixel studied,
// the corner the numbers follow), and the overlays' text then speaks of those
// and of no other.
enum class StudyMarks { pixels, cells };

// What a view shows besides the overlays' choice.
struct StudySettings {
    unsigned overlays = 0;                  // StudyOverlay bits
    StudyPoint pixel{160, 100};             // the pixel overlay's point
    std::optional<int> step;                // the sort replay's step shown; none: the last
    std::int16_t corner = 1;                // the corner the numbers overlay follows
    bool labels = true;                     // the labels on the picture (the panels stay)
    bool keys = false;                      // the key list (`?`), as a panel
    std::optional<int> lit;                 // the palette colour pointed at: its pixels are lit in the picture
    std::string status;                     // the status line, drawn along the view's foot (none when empty)
    bool square_pixels = false;             // the picture in the source's own shape (8:5, 9:5) instead of 4:3
    bool integer_scale = false;             // the picture a whole multiple of its size, where one fits
    unsigned experiments = 0;               // StudyExperiment bits: the frame drawn with them, its changes marked
    bool program_frame = false;             // with experiments, the program's own frame shown instead
    bool pinned = false;                    // the pixel studied is pinned: the pointer does not move it
    bool playing = false;                   // the view plays: the panels keep clear of every frame's cube
    bool hint = false;                      // the first-open hint, "press ? for the keys"
    StudyMarks marks = StudyMarks::pixels;  // the marks the home draws (the text speaks only of them)
    int text_scale = 0;                     // the font's whole multiple; 0: from the view's size (study_text_scale)
    std::optional<OverlayPanel> lesson;     // the lesson's chapter, the view's first panel
};

struct OverlayInput {
    const Timeline& timeline;
    const FrameFacts& facts;
    const FramePicture& picture;  // the picture shown: the frame, or the replay's step
    const emulated::Palette& palette;
    const SortReplay& replay;      // followed through the settings' pixel
    std::size_t step;              // the replay's step shown
    const Coverage& coverage;      // the faces over the settings' pixel
    const FaceRegions& regions;    // the pixels each face's fill covers
    const std::bitset<256>& ramp;  // the entries the glenz ramp writes
    const StudySettings& settings;
};

void add_faces_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_order_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_corners_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_sort_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_palette_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_pixel_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_numbers_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_turn_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_side_overlay(const OverlayInput& in, OverlayMarks& marks);
void add_curves_overlay(const OverlayInput& in, OverlayMarks& marks);

// The side overlay's figure of a frame: its corners, eye, plane and faces
// from above, and its depth sums on a scale of z.
PanelFigure side_panel_figure(const FrameFacts& facts);

// The curves overlay's figure: the run's curves (study_curves.h) over its
// frames, frame `shown` marked.
PanelFigure curves_panel_figure(const Timeline& timeline, TimelinePosition shown);
void add_coverage_overlay(const OverlayInput& in, OverlayMarks& marks);

// The middle of face f's four projected corners.
FramePoint face_centre(const FrameFacts& facts, int f);

// Face f's outline: the border of its region.
void add_face_outline(const OverlayInput& in, int f, Rgb32 colour, bool dashed, bool wide, OverlayMarks& marks);

// One line for a replay step: "compare places 2 and 3: ..." and the like.
std::string describe_step(const ReplayStep& step, Part part);

}  // namespace kalvorin::front_ends
