// Where a study view's panels go: beside the cube, never over it, over
// another panel or over the status line's band.
//
// The cube's place is a footprint: for each row of the picture's source (the
// frame's 320x200, the title's 720x400) the columns its lit pixels can take.
// For a frame it is a bound from the geometry: the convex hull of the eight
// projected corners, a pixel wider all round, which holds every face either
// part fills (the faces seen, in the solid part, fill the cube's outline; the
// glenz part adds all six within it), and so every replay step and every
// experiment of that frame. While the view plays, the footprint is the union
// of every frame's, so that the panels stand still; paused, it is the frame's
// own, and the panels take the room that frame leaves.
//
// The layout is measure, place, draw: measure_study_panel gives a panel's
// size from its content (its title, its lines, its palette grid), place_study_panels
// finds each a place down the view's sides (the picture's black around the
// cube, the letter-box beside a picture narrower than the view), and
// study_view.cpp draws them there. A panel that fits nowhere folds to its
// title; the key list, whose lines may be wrapped, narrows first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/overlay_marks.h"
#include "front_ends/study/panel_figure.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

// Row by row, the columns of a source picture a lit pixel can take.
struct StudyFootprint {
    struct Span {
        int first = 0;
        int last = -1;  // last < first: none in that row
    };
    int source_w = 320;
    int source_h = 200;
    std::vector<Span> rows;  // source_h of them

    // Takes in the columns first..last of `row` (kept within the source).
    void add(int row, int first, int last);
    // Whether pixel (column, row) may be lit.
    bool holds(int column, int row) const;
};

// The cube's place in a frame with these screen points: the hull of its
// corners, a pixel wider.
StudyFootprint frame_study_footprint(const ScreenPoint (&screen)[vertex_count + 1]);

// The union of every frame's footprint, worked out once per timeline (by
// the program's rotation and projection of each frame's angles) and kept.
const StudyFootprint& run_study_footprint(const Timeline& timeline);

// The lit pixels of a source picture (every index but 0), row by row.
StudyFootprint picture_study_footprint(const std::uint8_t* indices, int source_w, int source_h);

// A panel's size from its content, in view pixels, and the lines it draws.
struct StudyPanelMeasure {
    int w = 0;
    int h = 0;
};
struct StudyPanelLook {
    std::string title;                                     // as drawn: the panel's, or folded
    std::vector<std::string> lines;                        // as drawn (wrapped, or none when folded)
    bool grid = false;                                     // the palette's 16x16 colours, under the title
    std::string reserve;                                   // a line whose width is kept (not drawn)
    int reserve_lines = 0;                                 // and the lines' height kept for it
    std::optional<PanelFigureSize> figure = std::nullopt;  // a figure's room, under the colours
};
StudyPanelMeasure measure_study_panel(const StudyPanelLook& look, int scale);

// The panel's padding inside its box, and the palette grid's side.
inline int study_panel_pad(int scale) { return 4 * scale; }
inline int study_grid_side(int scale) { return 16 * 12 * scale; }

// A panel placed: which of the panels given, how it is drawn, and where.
struct StudyPanelPlace {
    std::size_t panel = 0;
    StudyPanelLook look;
    bool folded = false;
    PixelRect rect;
};

// Where the panels go in a view width x height whose rows from `foot` down
// are the status line's, the picture at `picture` with the footprint
// `cube` (of its source) on it, text at `scale`. The panels marked `first`
// (the key list) are placed first, then the others in their order; panels
// not drawn are left out. A panel that fits nowhere whole (the key list
// also not in parts) is folded to its title, "order (folded: no room)", or
// its title cut short, "turn: n = (x2-x1)... (folded)", and left out only
// where even that fits nowhere.
std::vector<StudyPanelPlace> place_study_panels(const std::vector<OverlayPanel>& panels, int width, int height,
                                                int foot, const PixelRect& picture, const StudyFootprint& cube,
                                                int scale);

// What a folded panel's title says.
inline constexpr const char* study_folded_note = " (folded: no room)";

}  // namespace kalvorin::front_ends
