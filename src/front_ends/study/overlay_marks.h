// What an overlay puts over the picture, before it is drawn at the output's
// size: lines and labels placed in the 320x200 frame's own coordinates, and
// panels of text beside it. study_canvas.h draws them; the same text is what
// a front end copies as the view's text.
#pragma once

#include <array>
#include <bitset>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "scene/cube.h"

namespace kalvorin::front_ends {

// A point of the frame in pixels: (0.5, 0.5) is the centre of pixel (0, 0).
struct FramePoint {
    double x = 0;
    double y = 0;
    bool operator==(const FramePoint&) const = default;
};

// The centre of a projected point's pixel.
inline FramePoint pixel_centre(ScreenPoint p) { return {p.x + 0.5, p.y + 0.5}; }

// The pixels of the frame one face's fill covers: 64,000 bytes, row after
// row, 1 where it covers the pixel.
using FaceRegion = std::vector<std::uint8_t>;

// The border of a face's region: a band along each side of its pixels that
// meets a pixel outside it, drawn inside the pixel, so that the outlines of
// two faces that share an edge show side by side within the shared pixels.
struct OverlayBorder {
    const FaceRegion* region;
    Rgb32 colour;
    bool dashed = false;
    bool wide = false;  // a band twice as wide
};

// A line of text centred on a point of the frame (moved aside, when it would
// cover another label, by the least that clears it), in white on a box
// shaded with `colour`.
struct OverlayLabel {
    std::string text;
    FramePoint at;
    Rgb32 colour;
};

enum class PanelSide { left, right, bottom };  // bottom: at the left, up from the bottom

// The 256 DAC colours as a 16x16 grid, some marked.
struct PaletteSwatches {
    std::array<Rgb32, 256> colours{};
    std::bitset<256> used;   // framed in white
    std::bitset<256> ramp;   // underlined in magenta
    std::optional<int> lit;  // ringed in lit_colour
};

// A figure plotted in a panel, in its own coordinates: `width` x `height`
// units, x to the right and y down, a unit being a view pixel at text scale
// 1 (the figure grows with the panel's text). panel_figure.h measures and
// draws it.
struct FigureLine {
    FramePoint from;
    FramePoint to;
    Rgb32 colour;
    bool dashed = false;
    int width = 1;  // in units
};
struct FigureDot {
    FramePoint at;  // its centre
    Rgb32 colour;
    int size = 3;  // in units
};
struct FigureText {
    std::string text;
    FramePoint at;  // its top-left corner; the font's 8x16 units a character
    Rgb32 colour;
};
// A curve of evenly spaced samples: sample i of n at x = left + i * (right -
// left) / (n - 1), at y = the sample, joined one to the next, one unit wide.
// The samples are shared: a figure drawn again and again (the run's curves
// at every view) neither copies them nor works out their pixels again.
struct FigureCurve {
    double left = 0, right = 0;
    std::shared_ptr<const std::vector<float>> y;
    Rgb32 colour;
};
// Where a figure plots the timeline's frames across: frame `first` at x =
// `left`, frame `last` at x = `right`, between `top` and `bottom`.
struct FigureFrames {
    double left = 0, right = 0, top = 0, bottom = 0;
    std::int64_t first = 0, last = 0;
};
struct PanelFigure {
    int width = 0;
    int height = 0;
    std::vector<FigureCurve> curves;  // drawn first
    std::vector<FigureLine> lines;
    std::vector<FigureDot> dots;
    std::vector<FigureText> texts;
    std::optional<FigureFrames> frames;  // a click there picks a frame
};

struct OverlayPanel {
    std::string title;
    std::vector<std::string> lines;
    PanelSide side = PanelSide::left;
    bool drawn = true;  // false: text for the view's text only (the labels show it)
    std::optional<PaletteSwatches> swatches;
    int highlight = -1;  // the line drawn highlighted, if any
    // A legend's colours: where line_keys[i] is there and not 0, line i
    // begins with a square of it over its first two characters, which the
    // line leaves blank. (Given a default, so that the panels made without
    // one need not name it.)
    std::vector<Rgb32> line_keys{};
    // Its lines may be wrapped to fit a narrower place (the key list); with
    // `first`, it is placed before the others.
    bool wraps = false;
    bool first = false;
    // The room of a last line that comes and goes, kept so that the panel's
    // size stays: its width always, and its height while `reserve_line`
    // (the line is not there; when it is, it is the panel's last).
    std::string reserve = {};
    bool reserve_line = false;
    std::optional<PanelFigure> figure = std::nullopt;  // drawn below the title, above the lines
};

// A value for each pixel of the frame (64,000, row after row), drawn over
// the picture in colours[value], whole enlarged pixels; 0 leaves the
// picture.
struct OverlayMap {
    std::vector<std::uint8_t> values;
    std::array<Rgb32, 256> colours{};
};

// A mark on one pixel: a dot (a corner), a cross (the pixel studied) or a
// hollow diamond around it (the corner the numbers follow).
enum class MarkerShape { dot, cross, diamond };
struct OverlayMarker {
    FramePoint at;
    MarkerShape shape = MarkerShape::dot;
};

// An arrow from one point of the frame to another, its head at `to`.
struct OverlayArrow {
    FramePoint from;
    FramePoint to;
    Rgb32 colour;
};

// A mark that fits in one character cell, for a picture drawn in cells
// (StudyMarks::cells): a face's number at its centre (the face seen, turned
// away, or seen or left out only by the rounding: edge-on), the corner the
// numbers overlay follows, the pixel studied.
enum class CellMarkKind { face_seen, face_turned_away, face_edge_on, corner, pixel };
struct OverlayCellMark {
    FramePoint at;
    CellMarkKind kind;
    int face = 0;  // a face mark's number
    bool operator==(const OverlayCellMark&) const = default;
};

struct OverlayMarks {
    std::vector<OverlayCellMark> cells;  // what a picture of cells draws instead of the marks below
    std::vector<OverlayBorder> borders;
    std::vector<OverlayArrow> arrows;
    std::vector<OverlayLabel> labels;
    std::vector<OverlayMarker> markers;
    std::vector<OverlayPanel> panels;
    std::optional<OverlayMap> map;  // under every other mark
};

// The outline colour of each face (1-6): none of them a colour the DAC can
// show (each has a component of 64, which no 6-bit value becomes), so an
// outline is never taken for the picture.
inline constexpr Rgb32 face_outline_colours[7] = {0,          0xFFFFFF40, 0xFF40FF40, 0xFFFF8040,
                                                  0xFFFF40FF, 0xFF40FFFF, 0xFF4080FF};
inline constexpr Rgb32 label_colour = 0xFFFFFFFF;
// The pixels of the colour pointed at (settings.lit) are drawn in this, the
// others dimmed to a quarter: no DAC colour is it (no 6-bit value becomes
// 192 or 224), so a lit pixel is never taken for the picture.
inline constexpr Rgb32 lit_colour = 0xFFFFC0E0;
constexpr Rgb32 unlit_colour(Rgb32 colour) { return 0xFF000000u | ((colour >> 2) & 0x003F3F3Fu); }
inline constexpr Rgb32 highlight_colour = 0xFFFFFFFF;
// The turn overlay's arrows: no DAC colour either (a component of 128 or 64).
inline constexpr Rgb32 arrow_colour = 0xFFFFFF80;
inline constexpr Rgb32 edge_on_arrow_colour = 0xFF40FFFF;
// The coverage map's colour for each count of faces (1-6), named as its
// legend names it: none a DAC colour (each has a component of 64, 128 or
// 224, which no 6-bit value becomes), nor an outline's or a label's.
inline constexpr Rgb32 coverage_colours[7] = {0,          0xFF4060E0, 0xFF40C040, 0xFFE0E040,
                                              0xFFE08040, 0xFFE04040, 0xFFE040E0};
inline constexpr const char* coverage_colour_names[7] = {"", "blue", "green", "yellow", "orange", "red", "magenta"};
// In the solid part, the pixels only faces turned away lie over (none the
// solid part fills): no DAC colour either.
inline constexpr Rgb32 turned_away_only_colour = 0xFFE0E0E0;
inline constexpr const char* turned_away_only_name = "grey";

// printf into a string.
std::string text_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kalvorin::front_ends
