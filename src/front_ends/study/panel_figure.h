// A panel's figure (overlay_marks.h PanelFigure) on the view: its size at a
// text scale, and its drawing there, the panel's placement deciding where.
#pragma once

#include "front_ends/picture/picture.h"
#include "front_ends/study/overlay_marks.h"
#include "front_ends/study/study_canvas.h"

namespace kalvorin::front_ends {

struct PanelFigureSize {
    int w = 0;
    int h = 0;
};

// The figure's size in view pixels at text scale `scale`: its units times the scale.
PanelFigureSize panel_figure_size(const PanelFigure& figure, int scale);

// The figure drawn with its top-left corner at view point (left, top): its
// curves (in each column of view pixels, the span the joined samples cross
// there), its lines (dashed ones 4 units on, 4 off), then its dots, then its
// text.
void draw_panel_figure(StudyCanvas& canvas, const PanelFigure& figure, int left, int top, int scale);

// Where the figure drawn at (left, top) plots its frames, in view pixels:
// the first frame's column is the rectangle's first, the last frame's its last.
PixelRect panel_figure_frames_rect(const FigureFrames& frames, int left, int top, int scale);

}  // namespace kalvorin::front_ends
