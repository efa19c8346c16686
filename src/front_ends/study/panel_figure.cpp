#include "front_ends/study/panel_figure.h"

#include <algorithm>
#include <cmath>

namespace kalvorin::front_ends {

PanelFigureSize panel_figure_size(const PanelFigure& figure, int scale) {
    return {figure.width * scale, figure.height * scale};
}

namespace {

// A column of a curve's pixels: rows [top, top + height) of column x.
struct PanelCurveSpan {
    int x, top, height;
};

// The curve's joined samples, column by column of view pixels (the figure's
// corner at 0, 0): each column the span of y the joins cross within it,
// `scale` thick.
std::vector<PanelCurveSpan> panel_curve_spans(const FigureCurve& curve, int scale) {
    std::vector<PanelCurveSpan> spans;
    const std::vector<float>& samples = *curve.y;
    const std::size_t n = samples.size();
    if (n == 0) return spans;
    const double x0 = curve.left * scale, x1 = curve.right * scale;
    const double step = n > 1 ? (x1 - x0) / static_cast<double>(n - 1) : 0;
    const auto y_at = [&](std::size_t i) { return static_cast<double>(samples[i]) * scale; };
    // The joined samples' y at view x, within the curve.
    const auto y_of = [&](double x) {
        if (n == 1 || step <= 0) return y_at(0);
        const double at = std::clamp((x - x0) / step, 0.0, static_cast<double>(n - 1));
        const std::size_t i = std::min(static_cast<std::size_t>(at), n - 2);
        return y_at(i) + (y_at(i + 1) - y_at(i)) * (at - static_cast<double>(i));
    };
    const int first = static_cast<int>(std::floor(x0)), last = static_cast<int>(std::floor(x1));
    std::size_t next = 0;  // the first sample at or after the column's left edge
    for (int c = first; c <= last; ++c) {
        const double from = std::max<double>(c, x0), to = std::min<double>(c + 1, x1);
        double low = std::min(y_of(from), y_of(to)), high = std::max(y_of(from), y_of(to));
        while (next < n && x0 + static_cast<double>(next) * step < from) ++next;
        for (std::size_t i = next; i < n && x0 + static_cast<double>(i) * step <= to; ++i) {
            low = std::min(low, y_at(i));
            high = std::max(high, y_at(i));
        }
        const int y_top = static_cast<int>(std::floor(low - scale / 2.0 + 0.5));
        const int y_end = static_cast<int>(std::floor(high - scale / 2.0 + 0.5)) + scale;
        spans.push_back({c, y_top, y_end - y_top});
    }
    return spans;
}

// The spans of the curves drawn last, kept while their samples are the same
// (the samples kept with them, so that none is mistaken for another).
const std::vector<PanelCurveSpan>& panel_curve_spans_kept(const FigureCurve& curve, int scale) {
    struct Kept {
        std::shared_ptr<const std::vector<float>> samples;
        double left, right;
        int scale;
        std::vector<PanelCurveSpan> spans;
    };
    static std::vector<Kept> kept;
    for (const Kept& k : kept)
        if (k.samples == curve.y && k.left == curve.left && k.right == curve.right && k.scale == scale) return k.spans;
    if (kept.size() >= 64) kept.clear();
    kept.push_back({curve.y, curve.left, curve.right, scale, panel_curve_spans(curve, scale)});
    return kept.back().spans;
}

}  // namespace

void draw_panel_figure(StudyCanvas& canvas, const PanelFigure& figure, int left, int top, int scale) {
    const auto x = [&](double units) { return left + units * scale; };
    const auto y = [&](double units) { return top + units * scale; };
    for (const FigureCurve& c : figure.curves) {
        if (!c.y) continue;
        for (const PanelCurveSpan& span : panel_curve_spans_kept(c, scale))
            canvas.fill({left + span.x, top + span.top, 1, span.height}, c.colour);
    }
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
