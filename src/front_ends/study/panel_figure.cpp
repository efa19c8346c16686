#include "front_ends/study/panel_figure.h"

#include <cmath>

namespace kalvorin::front_ends {

PanelFigureSize panel_figure_size(const PanelFigure& figure, int scale) {
    return {figure.width * scale, figure.height * scale};
}

void draw_panel_figure(StudyCanvas& canvas, const PanelFigure& figure, int left, int top, int scale) {
    const auto x = [&](double units) { return left + units * scale; };
    const auto y = [&](double units) { return top + units * scale; };
    for (const FigureLine& l : figure.lines)
        canvas.line(x(l.from.x), y(l.from.y), x(l.to.x), y(l.to.y), l.colour, l.width * scale,
                    l.dashed ? 4 * scale : 0);
    for (const FigureDot& d : figure.dots) canvas.dot(x(d.at.x), y(d.at.y), d.size * scale, d.colour);
    for (const FigureText& t : figure.texts)
        canvas.text(static_cast<int>(std::lround(x(t.at.x))), static_cast<int>(std::lround(y(t.at.y))), t.text,
                    t.colour, scale);
}

PixelRect panel_figure_frames_rect(const FigureFrames& frames, int left, int top, int scale) {
    const int x0 = left + static_cast<int>(std::lround(frames.left * scale));
    const int x1 = left + static_cast<int>(std::lround(frames.right * scale));
    const int y0 = top + static_cast<int>(std::lround(frames.top * scale));
    const int y1 = top + static_cast<int>(std::lround(frames.bottom * scale));
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace kalvorin::front_ends
