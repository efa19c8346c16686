// One view of the study mode: a place on the timeline drawn at the output's
// size, the 320x200 frame enlarged into a 4:3 picture (letter-boxed in a
// view of another shape) and the overlays chosen drawn over it at the
// output's resolution, with the view's text (what `c` copies).
//
// The frame itself is never written on: the overlays go onto the enlarged
// picture only, so what the program presents, dumps and records is the same
// with the study mode as without it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/study/overlays.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

// A panel as the view drew it: its title as drawn (folded: "order (folded:
// no room)") and its box.
struct StudyPanelRect {
    std::string title;
    PixelRect rect;
    bool folded = false;
};

// Where a view plots the timeline's frames (the curves overlay's figure):
// frame `first` in the rectangle's first column, `last` in its last.
struct StudyFramesPlace {
    PixelRect plot;
    TimelinePosition first = 0;
    TimelinePosition last = 0;
};

struct StudyView {
    int width = 0;
    int height = 0;
    std::vector<Rgb32> pixels;                // row after row
    PixelRect picture;                        // where the frame lies in the view
    std::string text;                         // the view's text, a line per line of its panels
    bool exact = true;                        // the frame drawn again is the one the run presented
    std::optional<PixelRect> palette_grid;    // where the palette overlay's 16x16 colours lie, when drawn
    std::vector<StudyPanelRect> panels;       // the panels drawn, where (none covers the cube nor another)
    PixelRect status_band;                    // the status line's band along the foot (empty: none)
    std::optional<StudyFramesPlace> curves;   // where the curves overlay plots the frames, when drawn
    std::vector<OverlayCellMark> cell_marks;  // the marks a picture of cells draws (StudyMarks::cells), in order
};

// The hint a view shows until the first command, where the home asks for it.
inline constexpr const char* study_hint = "press ? for the keys";

// The frame's pixel at view point x,y, if the picture is there.
std::optional<StudyPoint> frame_point_at(const StudyView& view, int x, int y);

// Whether view point x,y is on a panel (the panels are not the picture: the
// pointer there studies no pixel).
bool on_study_panel(const StudyView& view, int x, int y);

// The palette colour at view point x,y, if the palette overlay's grid is there.
std::optional<int> palette_colour_at(const StudyView& view, int x, int y);

// The frame the curves plot at view point x,y (the nearest column's), if
// the curves are there.
std::optional<TimelinePosition> curves_frame_at(const StudyView& view, int x, int y);

// The number of steps of frame n's sort replay (0 to count - 1).
std::size_t replay_step_count(const Timeline& timeline, TimelinePosition n);

// The view of `position` (the title or a frame the timeline holds), width x
// height pixels. A settings' step beyond the replay's last is the last.
StudyView draw_study_view(const Timeline& timeline, TimelinePosition position, const StudySettings& settings, int width,
                          int height);

// The text size of a view of that size: the font's whole multiple (a
// settings' text_scale, where it gives one, instead).
int study_text_scale(int width, int height);

// The lines of a view's text (a last line without its newline counts).
std::vector<std::string> split_lines(std::string_view text);

// A notice drawn over the middle of the view (what `c` copied, shown until
// the next command): `heading`, then the lines of `text` as many as fit, on
// a dark ground in a frame.
void draw_study_notice(StudyView& view, const std::string& heading, const std::string& text);

}  // namespace kalvorin::front_ends
