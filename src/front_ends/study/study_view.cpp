#include "front_ends/study/study_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "front_ends/command_line/study_keys.h"
#include "front_ends/study/experiment.h"
#include "front_ends/study/panel_figure.h"
#include "front_ends/study/study_canvas.h"
#include "front_ends/study/study_layout.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr Rgb32 panel_shade = 0xFF000000;
constexpr int panel_alpha = 200;
constexpr int label_darkening = 96;         // a label's box, darkened for its white text
constexpr Rgb32 title_colour = 0xFFFFE080;  // none of the outlines' colours
constexpr Rgb32 highlight_band = 0xFF604000;

// Where the marks of the frame go on the view.
struct Placement {
    PixelRect picture;
    int scale;
    // Frame coordinates may be fractional. With the picture at x 160 and 960 wide, frame x 160
    // lands at 160 + 160 * 960 / 320 = 640.
    double x(double frame_x) const { return picture.x + frame_x * picture.w / 320.0; }
    double y(double frame_y) const { return picture.y + frame_y * picture.h / 200.0; }
};

// Rectangles that merely touch do not overlap: one over columns 0-9 and one starting at column 10
// are apart.
bool overlap(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Labels are placed in the order given, so an earlier one keeps its place and a later one gives
// way.
void draw_labels(StudyCanvas& canvas, const std::vector<OverlayLabel>& labels, const Placement& at) {
    const int pad = 2 * at.scale;
    std::vector<PixelRect> placed;
    for (const OverlayLabel& label : labels) {
        const int w = StudyCanvas::text_width(label.text, at.scale) + 2 * pad;
        const int h = StudyCanvas::text_height(at.scale) + 2 * pad;
        PixelRect rect{static_cast<int>(std::lround(at.x(label.at.x))) - w / 2,
                       static_cast<int>(std::lround(at.y(label.at.y))) - h / 2, w, h};
        // Moved down or up, by the least that clears the labels placed before.
        const PixelRect wanted = rect;
        // The tries alternate around the wanted place in whole label heights: k = 1 is one down, 2
        // one up, 3 two down, 4 two up. After k = 11, six down, the search stops and that last
        // place is taken without a further test, which bounds the work on a crowded view.
        for (int k = 1; k < 12 && std::any_of(placed.begin(), placed.end(),
                                              [&](const PixelRect& other) { return overlap(rect, other); });
             ++k)
            rect.y = wanted.y + (k % 2 == 1 ? 1 : -1) * ((k + 1) / 2) * h;
        // Kept within the view.
        rect.x = std::clamp(rect.x, 0, std::max(canvas.width() - rect.w, 0));
        // std::clamp needs an upper bound no lower than its lower one. A label taller than the
        // view would make the difference negative, so the bound is held at 0 and the label starts
        // at the top edge.
        rect.y = std::clamp(rect.y, 0, std::max(canvas.height() - rect.h, 0));
        placed.push_back(rect);
        // The text is drawn in label_colour, so a label of that same colour gets the panel's shade
        // for its box; otherwise its text would have nothing to stand out against.
        canvas.shade(rect, label.colour == label_colour ? panel_shade : label.colour, panel_alpha);
        canvas.shade(rect, panel_shade, label_darkening);
        canvas.text(rect.x + pad, rect.y + pad, label.text, label_colour, at.scale);
    }
}

// Colours run row by row, 16 to a row, so colour 37 is in column 5 of row 2. At scale 1 a cell is
// 12 pixels: a 9-pixel swatch one pixel in, a white square of 11 behind it that shows as a frame
// when the colour is used, and the ramp's mark in the twelfth row.
void draw_swatches(StudyCanvas& canvas, const PaletteSwatches& swatches, int left, int top, int scale) {
    const int cell = 12 * scale, swatch = 9 * scale;
    for (int i = 0; i < 256; ++i) {
        const int x = left + (i % 16) * cell, y = top + (i / 16) * cell;
        if (swatches.used[static_cast<std::size_t>(i)])
            canvas.fill({x, y, swatch + 2 * scale, swatch + 2 * scale}, 0xFFFFFFFF);
        canvas.fill({x + scale, y + scale, swatch, swatch}, swatches.colours[static_cast<std::size_t>(i)]);
        if (swatches.ramp[static_cast<std::size_t>(i)])
            canvas.fill({x, y + swatch + 2 * scale, swatch + 2 * scale, scale}, 0xFFFF40FF);
    }
    // Drawn after the loop because the ring reaches one scaled pixel into the cells to the left
    // and above, and also covers the colour's own ramp mark.
    if (swatches.lit) {
        // A ring two pixels wide around the colour's swatch.
        const int x = left + (*swatches.lit % 16) * cell - scale, y = top + (*swatches.lit / 16) * cell - scale;
        const int outer = swatch + 4 * scale, ring = 2 * scale;
        canvas.fill({x, y, outer, ring}, lit_colour);
        canvas.fill({x, y + outer - ring, outer, ring}, lit_colour);
        canvas.fill({x, y, ring, outer}, lit_colour);
        canvas.fill({x + outer - ring, y, ring, outer}, lit_colour);
    }
}

// A legend's colour at the start of a line of text: a square over its first
// two characters' cells, a font pixel in from their edges.
void draw_line_key(StudyCanvas& canvas, Rgb32 colour, int x, int y, int scale) {
    canvas.fill({x + scale, y + 2 * scale, 14 * scale, 12 * scale}, colour);
}

// Where a panel drew what a pointer can point at.
struct PanelsDrawn {
    std::optional<PixelRect> palette_grid;   // the palette's 16x16 colours
    std::optional<StudyFramesPlace> frames;  // a figure's frames
};

// One panel at its place, as placed: its title, the palette's colours
// under it, its figure, its lines. Returns where the colours and a
// figure's frames were drawn, if they were.
PanelsDrawn draw_study_panel(StudyCanvas& canvas, const OverlayPanel& panel, const StudyPanelPlace& place, int scale) {
    const PixelRect& r = place.rect;
    const int pad = study_panel_pad(scale), line = StudyCanvas::text_height(scale);
    canvas.shade(r, panel_shade, panel_alpha);
    canvas.text(r.x + pad, r.y + pad, place.look.title, title_colour, scale);
    PanelsDrawn drawn;
    int top = r.y + pad + line;
    if (place.look.grid && panel.swatches) {
        // Against the panel's outer edge (the side of the view it is nearer),
        // so that the colours stay where they are as its lines change (the
        // colour pointed at, the frame's colours) and the pointer stays on
        // the colour it is on.
        const int side = study_grid_side(scale);
        const bool right = r.x + r.w / 2 > canvas.width() / 2;
        const int grid_x = right ? r.x + r.w - pad - side : r.x + pad;
        draw_swatches(canvas, *panel.swatches, grid_x, top + pad / 2, scale);
        drawn.palette_grid = PixelRect{grid_x, top + pad / 2, side, side};
        top += side + pad;
    }
    if (place.look.figure && panel.figure) {
        const int figure_x = r.x + pad, figure_y = top + pad / 2;
        draw_panel_figure(canvas, *panel.figure, figure_x, figure_y, scale);
        if (panel.figure->frames)
            drawn.frames = StudyFramesPlace{panel_figure_frames_rect(*panel.figure->frames, figure_x, figure_y, scale),
                                            panel.figure->frames->first, panel.figure->frames->last};
        top += place.look.figure->h + pad;
    }
    for (std::size_t i = 0; i < place.look.lines.size(); ++i) {
        const int line_y = top + line * static_cast<int>(i);
        if (!place.folded && !panel.wraps && static_cast<int>(i) == panel.highlight)
            canvas.fill({r.x + pad / 2, line_y, r.w - pad, line}, highlight_band);
        canvas.text(r.x + pad, line_y, place.look.lines[i], label_colour, scale);
        if (!place.folded && !panel.wraps && i < panel.line_keys.size() && panel.line_keys[i] != 0)
            draw_line_key(canvas, panel.line_keys[i], r.x + pad, line_y, scale);
    }
    return drawn;
}

// The panels: measured, placed clear of the cube's footprint, of each other
// and of the status line's band (study_layout.h), then drawn. Records in
// `view` where each went and where the palette's colours lie.
void draw_panels(StudyCanvas& canvas, const std::vector<OverlayPanel>& panels, int scale, int foot,
                 const StudyFootprint& cube, StudyView& view) {
    for (const StudyPanelPlace& place :
         place_study_panels(panels, canvas.width(), canvas.height(), foot, view.picture, cube, scale)) {
        const OverlayPanel& panel = panels[place.panel];
        const PanelsDrawn drawn = draw_study_panel(canvas, panel, place, scale);
        if (drawn.palette_grid) view.palette_grid = drawn.palette_grid;
        if (drawn.frames) view.curves = drawn.frames;
        view.panels.push_back({place.look.title, place.rect, place.folded});
    }
}

// The first-open hint, a panel of its own.
OverlayPanel hint_panel() { return OverlayPanel{study_hint, {}, PanelSide::right, true, {}, -1}; }

// A line between the two points, and at its end a head of two strokes
// back along it, 30 degrees to either side: in black and wider `under` it,
// else in its colour.
void draw_arrow(StudyCanvas& canvas, const OverlayArrow& arrow, const Placement& at, bool under) {
    const double x0 = at.x(arrow.from.x), y0 = at.y(arrow.from.y), x1 = at.x(arrow.to.x), y1 = at.y(arrow.to.y);
    const double length = std::hypot(x1 - x0, y1 - y0);
    const double head = std::min(8.0 * at.scale, length / 2);
    const double ux = length > 0 ? (x0 - x1) / length : 0, uy = length > 0 ? (y0 - y1) / length : 0;
    const Rgb32 colour = under ? 0xFF000000 : arrow.colour;
    const int thickness = under ? 3 * at.scale : at.scale;
    canvas.line(x0, y0, x1, y1, colour, thickness);
    for (const double side : {-0.5, 0.5})
        canvas.line(x1, y1, x1 + head * (ux * 0.866 - uy * side), y1 + head * (uy * 0.866 + ux * side), colour,
                    thickness);
}

void draw_marks(StudyCanvas& canvas, const OverlayMarks& marks, const Placement& at) {
    const int band = std::max(1, std::min(at.picture.w / 320, at.picture.h / 200) / 2);
    for (const OverlayBorder& border : marks.borders)
        canvas.border(border.region->data(), at.picture, border.colour, border.wide ? 2 * band : band, border.dashed);
    // Every arrow's black first, so that none hides another's colour.
    for (const bool under : {true, false})
        for (const OverlayArrow& arrow : marks.arrows) draw_arrow(canvas, arrow, at, under);
    for (const OverlayMarker& m : marks.markers) {
        const double x = at.x(m.at.x), y = at.y(m.at.y);
        switch (m.shape) {
        case MarkerShape::cross: {
            // The pixel studied: a cross through it, white on black.
            const double arm = 10.0 * at.scale;
            for (const bool under : {true, false}) {
                const Rgb32 colour = under ? 0xFF000000 : 0xFFFFFFFF;
                const int thickness = under ? 3 * at.scale : at.scale;
                canvas.line(x - arm, y, x + arm, y, colour, thickness);
                canvas.line(x, y - arm, x, y + arm, colour, thickness);
            }
            break;
        }
        case MarkerShape::diamond: {
            // The corner the numbers follow: a hollow diamond around it,
            // its middle left clear, in the arrows' yellow on black.
            const double r = 9.0 * at.scale;
            const double corners[5][2] = {{x, y - r}, {x + r, y}, {x, y + r}, {x - r, y}, {x, y - r}};
            for (const bool under : {true, false})
                for (int k = 0; k < 4; ++k)
                    canvas.line(corners[k][0], corners[k][1], corners[k + 1][0], corners[k + 1][1],
                                under ? 0xFF000000 : arrow_colour, under ? 3 * at.scale : at.scale);
            break;
        }
        case MarkerShape::dot: canvas.dot(x, y, 4 * at.scale, 0xFFFFFFFF); break;
        }
    }
}

// The status line in its band along the view's foot (none without a status),
// which `view` records.
void draw_status(StudyCanvas& canvas, const std::string& status, int scale, StudyView& view) {
    if (status.empty()) return;
    const int band = StudyCanvas::text_height(scale) + 8 * scale;
    const int top = canvas.height() - band;
    view.status_band = {0, top, canvas.width(), band};
    canvas.shade(view.status_band, panel_shade, panel_alpha);
    canvas.text(8 * scale, top + 4 * scale, status, label_colour, scale);
}

// The colours of a picture with colour `lit` lit: its pixels in lit_colour,
// every other dimmed.
ColourLookup lit_lookup(const ColourLookup& lookup, const std::optional<int>& lit) {
    // No colour, or an index outside 0-255, leaves the picture's colours as they are. Only the
    // lookup changes, so the overlays still read the real palette.
    if (!lit || *lit < 0 || *lit > 255) return lookup;
    ColourLookup out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int>(i) == *lit ? lit_colour : unlit_colour(lookup[i]);
    return out;
}

// The frame's pixels in `mask` hatched at `to`: diagonal stripes, white, then
// black, then the picture, `band` view pixels each, which show over any colour.
void mark_pixels(StudyCanvas& canvas, const std::array<std::uint8_t, 64000>& mask, const PixelRect& to, int band) {
    for (int y = std::max(to.y, 0); y < std::min(to.y + to.h, canvas.height()); ++y) {
        const std::size_t row = static_cast<std::size_t>((y - to.y) * 200 / to.h) * 320;
        for (int x = std::max(to.x, 0); x < std::min(to.x + to.w, canvas.width()); ++x) {
            if (mask[row + static_cast<std::size_t>((x - to.x) * 320 / to.w)] == 0) continue;
            const int stripe = (x + y) / band % 3;
            if (stripe < 2) canvas.fill({x, y, 1, 1}, stripe == 0 ? 0xFFFFFFFF : 0xFF000000);
        }
    }
}

// The header's lines for the experiments made on frame n.
void add_experiment_lines(const ExperimentFrame& experiment, const StudySettings& settings, Part part,
                          OverlayPanel& header) {
    const std::string names = experiment_names(settings.experiments);
    if (!experiment.applies) {
        header.lines.push_back(text_format("experiment %s: it changes no %s frame", names.c_str(), part_name(part)));
    } else {
        // A picture of cells cannot mark a pixel: the count says it.
        const bool marked = settings.marks == StudyMarks::pixels;
        header.lines.push_back(text_format("experiment %s: %s%s", names.c_str(),
                                           settings.program_frame ? "the program's frame shown" : "the changed frame",
                                           marked ? ", the changes marked" : ""));
    }
    header.lines.push_back(text_format("%d pixels differ", experiment.differing));
}

// The key list `?` shows: placed before the other panels, its lines wrapped
// where the whole list finds no room.
OverlayPanel keys_panel() {
    OverlayPanel panel{"keys", {}, PanelSide::right, true, {}, -1};
    panel.wraps = true;
    panel.first = true;
    const std::string list = study_key_list;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\n', at);
        panel.lines.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    return panel;
}

// Panels that are not drawn are included too, which is how the header reaches the text when no
// overlay is on. A blank line separates panels.
std::string view_text(const std::vector<OverlayPanel>& panels) {
    std::string text;
    for (const OverlayPanel& panel : panels) {
        if (!text.empty()) text += '\n';
        text += panel.title + '\n';
        for (const std::string& line : panel.lines) text += line + '\n';
    }
    return text;
}

// The part of a frame, as the header names it.
std::string part_text(const Timeline& timeline, TimelinePosition n) {
    // Spans are half-open: one with first 0 and end 240 is written as frames 0-239.
    for (const PartSpan& span : timeline.parts())
        if (n >= span.first && n < span.end)
            return text_format("%s part, frames %lld-%lld of 0-%lld", part_name(span.part),
                               static_cast<long long>(span.first), static_cast<long long>(span.end - 1),
                               static_cast<long long>(timeline.frame_count() - 1));
    return {};
}

StudyCanvas draw_title(const Timeline& timeline, int width, int height, const Placement& at, OverlayPanel& header,
                       StudyFootprint& lit) {
    const TitleScreen& title = *timeline.title;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(text_width) * text_height);
    render_text_indices(TextView{title.cells.data(), title.cursor_column, title.cursor_row, true}, indices.data());
    lit = picture_study_footprint(indices.data(), text_width, text_height);
    StudyCanvas canvas(width, height, 0xFF000000, indices.data(), text_width, text_height,
                       build_colour_lookup(title.palette), at.picture);
    header.title = "the title screen, before frame 0";
    header.lines.push_back(timeline.frame_count() == 0
                               ? std::string("the run presented no frame")
                               : text_format("then frames 0-%lld", static_cast<long long>(timeline.frame_count() - 1)));
    for (int row = 0; row < text_rows; ++row) {
        std::string line;
        for (int column = 0; column < text_columns; ++column)
            line += static_cast<char>(title.cells[static_cast<std::size_t>(row * text_columns + column)].character);
        line.erase(line.find_last_not_of(' ') + 1);
        header.lines.push_back(line);
    }
    return canvas;
}

// What a view needs of a frame that no setting changes: the frame drawn
// again, its numbers and its faces' regions. Kept for the last frame drawn,
// which the pointer's redraws draw again; a pure function of what the
// timeline recorded of the frame (its part, its angles, its picture's hash),
// which is the key.
struct FrameStudy {
    bool valid = false;
    Part part = Part::solid;
    std::int16_t angle_x = 0, angle_y = 0, angle_z = 0;
    std::uint64_t hash = 0;
    FramePicture picture;
    FrameFacts facts;
    bool exact = false;
    // The regions are worked out only when a caller asks for them, so they have a flag apart from
    // valid.
    bool has_regions = false;
    FaceRegions regions;
};

// The reference returned is to the one kept entry, which the next call for a different frame
// overwrites.
const FrameStudy& study_of(const Timeline& timeline, TimelinePosition n, bool regions) {
    // One, as the machine the redraws draw on is one.
    static FrameStudy kept;
    const TimelineFrame& frame = timeline.frame(n);
    if (!kept.valid || kept.part != frame.part || kept.angle_x != frame.angle_x || kept.angle_y != frame.angle_y ||
        kept.angle_z != frame.angle_z || kept.hash != frame.picture) {
        // Cleared before the redraw and set again last, so an entry left half-written by an
        // exception is not taken for a finished one.
        kept.valid = false;
        kept.exact = redraw_frame(timeline, n, kept.picture, kept.facts);
        kept.part = frame.part;
        kept.angle_x = frame.angle_x;
        kept.angle_y = frame.angle_y;
        kept.angle_z = frame.angle_z;
        kept.hash = frame.picture;
        kept.has_regions = false;
        kept.valid = true;
    }
    if (regions && !kept.has_regions) {
        kept.regions = face_regions(timeline, n);
        kept.has_regions = true;
    }
    // The key leaves out the frame's number, so two frames with the same part, angles and picture
    // share the entry. The number is therefore set on each call.
    kept.facts.frame = n;
    return kept;
}

}  // namespace

std::optional<StudyPoint> frame_point_at(const StudyView& view, int x, int y) {
    const PixelRect& p = view.picture;
    if (p.w <= 0 || p.h <= 0 || x < p.x || y < p.y || x >= p.x + p.w || y >= p.y + p.h) return std::nullopt;
    // The reverse of Placement: with the picture at x 160 and 960 wide, view x 640 gives 480 * 320
    // / 960 = 160. The product is taken in 64 bits so that a large view cannot overflow it.
    return StudyPoint{static_cast<int>(static_cast<std::int64_t>(x - p.x) * 320 / p.w),
                      static_cast<int>(static_cast<std::int64_t>(y - p.y) * 200 / p.h)};
}

bool on_study_panel(const StudyView& view, int x, int y) {
    return std::any_of(view.panels.begin(), view.panels.end(), [&](const StudyPanelRect& panel) {
        const PixelRect& r = panel.rect;
        return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
    });
}

std::optional<int> palette_colour_at(const StudyView& view, int x, int y) {
    if (!view.palette_grid) return std::nullopt;
    const PixelRect& g = *view.palette_grid;
    if (x < g.x || y < g.y || x >= g.x + g.w || y >= g.y + g.h) return std::nullopt;
    // The division has to come before the second * 16, to give a whole row. In a grid 192 pixels
    // square, the point 60 across and 24 down is row 2, column 5: 2 * 16 + 5 = 37. The gaps
    // between swatches count as part of their cell.
    return (y - g.y) * 16 / g.h * 16 + (x - g.x) * 16 / g.w;
}

std::optional<TimelinePosition> curves_frame_at(const StudyView& view, int x, int y) {
    if (!view.curves) return std::nullopt;
    const StudyFramesPlace& c = *view.curves;
    const PixelRect& p = c.plot;
    if (x < p.x || y < p.y || x >= p.x + p.w || y >= p.y + p.h) return std::nullopt;
    if (p.w <= 1 || c.last <= c.first) return c.first;
    // The column of frame k is p.x + round((k - first) * (w - 1) / (last - first)): the nearest frame's.
    const std::int64_t span = c.last - c.first, columns = p.w - 1;
    return c.first + ((x - p.x) * span * 2 + columns) / (2 * columns);
}

// Both sides have to be large enough: 2560x1440 gives min(2, 1) = 1 and 2560x1920 gives 2. A small
// view still gets 1.
int study_text_scale(int width, int height) { return std::max(1, std::min(width / 1280, height / 960)); }

std::size_t replay_step_count(const Timeline& timeline, TimelinePosition n) {
    return replay_frame(timeline, n, 0, 0, 0, nullptr).steps.size();
}

StudyView draw_study_view(const Timeline& timeline, TimelinePosition position, const StudySettings& settings, int width,
                          int height) {
    // The frame's 320x200, or the title's 720x400 text mode.
    const bool title = position == title_position;
    const Placement at{layout_picture(width, height, title ? 720 : 320, title ? 400 : 200, settings.square_pixels,
                                      settings.integer_scale)
                           .picture,
                       settings.text_scale > 0 ? settings.text_scale : study_text_scale(width, height)};
    StudyView view;
    view.width = width;
    view.height = height;
    view.picture = at.picture;
    OverlayPanel header{"", {}, PanelSide::left, true, {}, -1};
    if (position == title_position) {
        StudyFootprint lit;
        StudyCanvas canvas = draw_title(timeline, width, height, at, header, lit);
        // The title's text lines are for the view's text: the picture shows them.
        OverlayPanel shown = header;
        shown.lines.resize(1);
        shown.side = PanelSide::bottom;
        shown.drawn = settings.overlays != 0;
        std::vector<OverlayPanel> panels{shown};
        std::vector<OverlayPanel> text{header};
        if (settings.lesson) {
            panels.insert(panels.begin(), *settings.lesson);
            text.insert(text.begin(), *settings.lesson);
        }
        if (settings.hint) panels.push_back(hint_panel());
        if (settings.keys) {
            panels.push_back(keys_panel());
            text.push_back(keys_panel());
        }
        draw_status(canvas, settings.status, at.scale, view);
        draw_panels(canvas, panels, at.scale, height - view.status_band.h, lit, view);
        view.text = view_text(text);
        view.pixels = canvas.take();
        return view;
    }

    const unsigned overlays = settings.overlays;
    const FrameStudy& study = study_of(
        timeline, position, (overlays & (overlay_faces | overlay_sort | overlay_pixel | overlay_coverage)) != 0);
    const FramePicture& frame_picture = study.picture;
    const FrameFacts& facts = study.facts;
    view.exact = study.exact;
    const StudyPoint pixel = settings.pixel;
    // The replay, followed through the pixel studied, and the picture of its
    // step shown (the last: the frame).
    FramePicture step_picture;
    const std::size_t asked =
        (overlays & overlay_sort) != 0 && settings.step ? static_cast<std::size_t>(*settings.step) : SIZE_MAX;
    const SortReplay replay = (overlays & (overlay_sort | overlay_pixel)) != 0
                                  ? replay_frame(timeline, position, pixel.x, pixel.y, asked,
                                                 (overlays & overlay_sort) != 0 ? &step_picture : nullptr)
                                  : SortReplay{};
    const std::size_t last = replay.steps.empty() ? 0 : replay.steps.size() - 1;
    const std::size_t step = std::min(asked, last);
    const FramePicture& shown = (overlays & overlay_sort) != 0 ? step_picture : frame_picture;
    const Coverage coverage =
        (overlays & overlay_pixel) != 0 ? pixel_coverage(timeline, position, pixel.x, pixel.y) : Coverage{};
    const std::bitset<256> ramp = (overlays & overlay_palette) != 0 ? glenz_ramp_entries() : std::bitset<256>{};
    static const FaceRegions no_regions{};
    const FaceRegions& regions = study.has_regions ? study.regions : no_regions;

    const Palette& palette = timeline.palette_of(position);
    std::optional<ExperimentFrame> experiment;
    if (settings.experiments != 0) experiment = draw_experiment_frame(timeline, position, settings.experiments);
    const FramePicture& pictured = experiment && !settings.program_frame ? experiment->picture : shown;
    StudyCanvas canvas(width, height, 0xFF000000, pictured.data(), 320, 200,
                       lit_lookup(build_colour_lookup(palette), settings.lit), at.picture);
    header.title =
        text_format("frame %lld: %s", static_cast<long long>(position), part_text(timeline, position).c_str());
    header.lines.push_back(text_format("angles x %d y %d z %d", facts.angle_x, facts.angle_y, facts.angle_z));
    if ((overlays & overlay_sort) != 0) header.lines.push_back(text_format("replay step %zu of 0-%zu", step, last));
    if (!view.exact) header.lines.push_back("NOT the frame presented: the redraw differs");
    if (experiment) add_experiment_lines(*experiment, settings, facts.part, header);

    // With no overlay nor experiment the view is the frame alone; the header is its text.
    header.drawn = overlays != 0 || experiment;
    OverlayMarks marks;
    if (settings.lesson) marks.panels.push_back(*settings.lesson);
    marks.panels.push_back(header);
    const OverlayInput in{timeline, facts, shown, palette, replay, step, coverage, regions, ramp, settings};
    if ((overlays & overlay_faces) != 0) add_faces_overlay(in, marks);
    if ((overlays & overlay_order) != 0) add_order_overlay(in, marks);
    if ((overlays & overlay_corners) != 0) add_corners_overlay(in, marks);
    if ((overlays & overlay_numbers) != 0) add_numbers_overlay(in, marks);
    if ((overlays & overlay_turn) != 0) add_turn_overlay(in, marks);
    if ((overlays & overlay_side) != 0) add_side_overlay(in, marks);
    if ((overlays & overlay_curves) != 0) add_curves_overlay(in, marks);
    if ((overlays & overlay_palette) != 0) add_palette_overlay(in, marks);
    if ((overlays & overlay_pixel) != 0) add_pixel_overlay(in, marks);
    if ((overlays & overlay_sort) != 0) add_sort_overlay(in, marks);
    if ((overlays & overlay_coverage) != 0) add_coverage_overlay(in, marks);
    // The map over the picture, the experiment's changes over it, then the marks.
    if (marks.map) canvas.map(marks.map->values.data(), 320, 200, marks.map->colours, at.picture);
    if (experiment)
        mark_pixels(canvas, experiment->mask, at.picture,
                    std::max(1, std::min(at.picture.w / 320, at.picture.h / 200) / 2));
    draw_marks(canvas, marks, at);
    if (settings.labels) draw_labels(canvas, marks.labels, at);
    if (settings.keys) marks.panels.push_back(keys_panel());
    draw_status(canvas, settings.status, at.scale, view);
    // The hint is drawn, after the header, but is not the view's text.
    std::vector<OverlayPanel> drawn = marks.panels;
    if (settings.hint) drawn.insert(drawn.begin() + 1, hint_panel());
    // Playing, clear of every frame's cube, so that the panels stand still.
    const StudyFootprint& cube = settings.playing ? run_study_footprint(timeline) : frame_study_footprint(facts.screen);
    draw_panels(canvas, drawn, at.scale, height - view.status_band.h, cube, view);
    view.text = view_text(marks.panels);
    view.pixels = canvas.take();
    view.cell_marks = std::move(marks.cells);
    return view;
}

std::vector<std::string> split_lines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

void draw_study_notice(StudyView& view, const std::string& heading, const std::string& text) {
    const int scale = study_text_scale(view.width, view.height);
    const int line = StudyCanvas::text_height(scale), pad = 6 * scale;
    std::vector<std::string> lines = split_lines(text);
    lines.insert(lines.begin(), heading);
    const std::size_t fit = static_cast<std::size_t>(std::max(1, (view.height - 2 * pad) / line));
    if (lines.size() > fit) {
        lines.resize(fit);
        lines.back() = "...";
    }
    int w = 0;
    for (const std::string& l : lines) w = std::max(w, StudyCanvas::text_width(l, scale));
    w = std::min(w + 2 * pad, view.width);
    const int h = std::min(static_cast<int>(lines.size()) * line + 2 * pad, view.height);
    StudyCanvas panel(w, h, 0xFF182030);
    for (const PixelRect& side : {PixelRect{0, 0, w, scale}, PixelRect{0, h - scale, w, scale},
                                  PixelRect{0, 0, scale, h}, PixelRect{w - scale, 0, scale, h}})
        panel.fill(side, 0xFFFFD060);
    for (std::size_t i = 0; i < lines.size(); ++i)
        panel.text(pad, pad + static_cast<int>(i) * line, lines[i], i == 0 ? 0xFFFFD060 : 0xFFFFFFFF, scale);
    const int x0 = (view.width - w) / 2, y0 = (view.height - h) / 2;
    for (int y = 0; y < h; ++y)
        std::copy_n(panel.pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w), w,
                    view.pixels.data() + static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(view.width) +
                        static_cast<std::size_t>(x0));
}

}  // namespace kalvorin::front_ends
