// The curves overlay: the six faces' back-face test values and depth sums
// over the whole run, their zero lines, the frame shown, where faces flip and
// where the painter's order changes; a click on them picks a frame.
#include <algorithm>
#include <array>
#include <memory>
#include <cstdlib>

#include "front_ends/study/overlays.h"
#include "front_ends/study/study_curves.h"

namespace kalvorin::front_ends {

namespace {

constexpr double curves_left = 56, curves_width = 360, curves_plot_height = 80;
constexpr double curves_turn_top = 18, curves_depth_top = curves_turn_top + curves_plot_height + 20;
constexpr double curves_bottom = curves_depth_top + curves_plot_height;
constexpr Rgb32 curves_axis_colour = 0xFF808080;
constexpr Rgb32 curves_text_colour = 0xFFC0C0C0;
constexpr Rgb32 curves_flip_colour = 0xFFFFFFFF;
constexpr Rgb32 curves_order_colour = 0xFFFFE080;

// The faces that flip at frame n: "face 2 turns away, face 5 seen".
std::string study_flip_text(const StudyCurves& curves, TimelinePosition n) {
    std::string text;
    const auto i = static_cast<std::size_t>(n);
    for (int f = 1; f <= face_count; ++f)
        if ((curves.turn[i][f] < 0) != (curves.turn[i - 1][f] < 0))
            text += text_format("%sface %d %s", text.empty() ? "" : ", ", f,
                                curves.turn[i][f] < 0 ? "seen" : "turned away");
    return text;
}

std::string study_order_text(const FaceValues& order) {
    std::string text;
    for (int i = 1; i <= face_count; ++i) text += text_format(i == 1 ? "%d" : " %d", order[i]);
    return text;
}

// "  next 130: ..." and "  before 101: ..." for a list of frames.
void study_neighbours(const std::vector<TimelinePosition>& frames, TimelinePosition n, const auto& describe,
                      std::vector<std::string>& lines) {
    for (const bool forward : {true, false}) {
        const std::optional<TimelinePosition> k = study_curves_next(frames, n, forward);
        lines.push_back(
            std::string(forward ? "  next " : "  before ") +
            (k ? text_format("%lld: %s", static_cast<long long>(*k), describe(*k).c_str()) : std::string("none")));
    }
}

// The frames as lines of numbers, at most `per_line` a line.
void study_frame_lines(const std::vector<TimelinePosition>& frames, std::vector<std::string>& lines) {
    constexpr std::size_t per_line = 16;
    for (std::size_t i = 0; i < frames.size(); i += per_line) {
        std::string line = " ";
        for (std::size_t j = i; j < std::min(frames.size(), i + per_line); ++j)
            line += text_format(" %lld", static_cast<long long>(frames[j]));
        lines.push_back(line);
    }
}

}  // namespace

PanelFigure curves_panel_figure(const Timeline& timeline, TimelinePosition shown) {
    const StudyCurves& curves = study_curves(timeline);
    PanelFigure figure;
    figure.width = static_cast<int>(curves_left + curves_width + 8);
    figure.height = static_cast<int>(curves_bottom + 4 + 16);
    const TimelinePosition count = timeline.frame_count();
    if (count == 0) return figure;
    const TimelinePosition last = count - 1;
    FigureFrames frames{curves_left, curves_left + curves_width, curves_turn_top, curves_bottom, 0, last};
    figure.frames = frames;
    const auto x = [&](TimelinePosition n) {
        return last == 0 ? curves_left
                         : curves_left + curves_width * static_cast<double>(n) / static_cast<double>(last);
    };
    const int turn_reach = std::max({std::abs(int{curves.turn_low}), std::abs(int{curves.turn_high}), 1});
    const int depth_reach = std::max({std::abs(int{curves.depth_low}), std::abs(int{curves.depth_high}), 1});
    const auto y_of = [](double top, int reach, int v) {
        return top + curves_plot_height / 2 - curves_plot_height / 2 * v / reach;
    };
    const struct {
        int index;
        double top;
        int reach;
        const std::vector<FaceValues>* values;
        const char* name;
    } plots[] = {{0, curves_turn_top, turn_reach, &curves.turn, "turn n, below 0: seen"},
                 {1, curves_depth_top, depth_reach, &curves.depth, "depth sum, up: far"}};
    // Each plot's samples of each face, made once for the curves.
    static std::array<std::array<std::shared_ptr<const std::vector<float>>, face_count>, 2> plotted;
    static std::uint64_t plotted_for = 0;
    if (plotted_for != curves.made) {
        for (const auto& plot : plots)
            for (int f = 1; f <= face_count; ++f) {
                auto samples = std::make_shared<std::vector<float>>();
                samples->reserve(plot.values->size());
                for (const FaceValues& values : *plot.values)
                    samples->push_back(static_cast<float>(y_of(plot.top, plot.reach, values[f])));
                plotted[plot.index][f - 1] = std::move(samples);
            }
        plotted_for = curves.made;
    }
    for (const auto& plot : plots) {
        const double zero = y_of(plot.top, plot.reach, 0);
        figure.lines.push_back({{curves_left, zero}, {curves_left + curves_width, zero}, curves_axis_colour});
        figure.lines.push_back(
            {{curves_left, plot.top}, {curves_left, plot.top + curves_plot_height}, curves_axis_colour});
        figure.texts.push_back({text_format("%6d", plot.reach), {0, plot.top - 8}, curves_text_colour});
        figure.texts.push_back({text_format("%6d", 0), {0, zero - 8}, curves_text_colour});
        figure.texts.push_back(
            {text_format("%6d", -plot.reach), {0, plot.top + curves_plot_height - 8}, curves_text_colour});
        figure.texts.push_back({plot.name, {curves_left + 4, plot.top - 18}, curves_text_colour});
        for (int f = 1; f <= face_count; ++f)
            figure.curves.push_back({curves_left, x(last), plotted[plot.index][f - 1], face_outline_colours[f]});
    }
    // The faces' colours.
    for (int f = 1; f <= face_count; ++f)
        figure.texts.push_back({text_format("F%d", f),
                                {curves_left + curves_width - (face_count - f + 1) * 24.0, 0},
                                face_outline_colours[f]});
    // The parts' starts after the first, dashed across both plots.
    for (const PartSpan& span : timeline.parts())
        if (span.first > 0) {
            figure.lines.push_back(
                {{x(span.first), curves_turn_top}, {x(span.first), curves_bottom}, curves_axis_colour, true});
            figure.texts.push_back({part_name(span.part), {x(span.first) + 3, curves_bottom + 4}, curves_text_colour});
        }
    // Where faces flip, on the turn's zero line; where the order changes, under the depth sums.
    const double turn_zero = y_of(curves_turn_top, turn_reach, 0);
    for (const TimelinePosition n : curves.flips)
        figure.lines.push_back({{x(n), turn_zero - 3}, {x(n), turn_zero + 3}, curves_flip_colour});
    for (const TimelinePosition n : curves.order_changes)
        figure.lines.push_back({{x(n), curves_bottom + 1}, {x(n), curves_bottom + 4}, curves_order_colour});
    figure.texts.push_back({"0", {curves_left - 4, curves_bottom + 4}, curves_text_colour});
    figure.texts.push_back({text_format("%lld", static_cast<long long>(last)),
                            {curves_left + curves_width - 12, curves_bottom + 4},
                            curves_text_colour});
    // The frame shown, over everything.
    if (shown >= 0 && shown <= last)
        figure.lines.push_back({{x(shown), curves_turn_top}, {x(shown), curves_bottom}, 0xFFFFFFFF});
    return figure;
}

void add_curves_overlay(const OverlayInput& in, OverlayMarks& marks) {
    const StudyCurves& curves = study_curves(in.timeline);
    const TimelinePosition n = in.facts.frame;
    OverlayPanel panel{text_format("curves: frames 0-%lld, each face's turn n and depth sum",
                                   static_cast<long long>(in.timeline.frame_count() - 1)),
                       {},
                       PanelSide::bottom,
                       true,
                       {},
                       -1};
    panel.figure = curves_panel_figure(in.timeline, n);
    panel.lines.push_back(
        text_format("white: frame %lld; a click on the curves: its frame", static_cast<long long>(n)));
    panel.lines.push_back(text_format("faces flip at %zu frames (white ticks); J, Shift+J:", curves.flips.size()));
    study_neighbours(
        curves.flips, n, [&](TimelinePosition k) { return study_flip_text(curves, k); }, panel.lines);
    panel.lines.push_back(
        text_format("the order changes at %zu frames (yellow); K, Shift+K:", curves.order_changes.size()));
    study_neighbours(
        curves.order_changes, n,
        [&](TimelinePosition k) {
            const auto i = static_cast<std::size_t>(k);
            return "draw_order " + study_order_text(curves.order[i - 1]) + " -> " + study_order_text(curves.order[i]);
        },
        panel.lines);
    marks.panels.push_back(panel);
    // Every such frame, for the view's text.
    OverlayPanel frames{"curves: the frames where faces flip, and where the painter's order changes",
                        {},
                        PanelSide::bottom,
                        false,
                        {},
                        -1};
    frames.lines.push_back(text_format("faces flip between seen and turned away at %zu frames:", curves.flips.size()));
    study_frame_lines(curves.flips, frames.lines);
    frames.lines.push_back(
        text_format("the painter's order changes at %zu frames (solid part):", curves.order_changes.size()));
    study_frame_lines(curves.order_changes, frames.lines);
    marks.panels.push_back(frames);
}

}  // namespace kalvorin::front_ends
