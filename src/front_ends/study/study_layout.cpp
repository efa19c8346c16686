#include "front_ends/study/study_layout.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "front_ends/study/study_canvas.h"
#include "scene/cube.h"

namespace kalvorin::front_ends {

// --- The cube's footprint ----------------------------------------------------------------------

void StudyFootprint::add(int row, int first, int last) {
    if (row < 0 || row >= source_h) return;
    first = std::max(first, 0);
    last = std::min(last, source_w - 1);
    if (first > last) return;
    Span& span = rows[static_cast<std::size_t>(row)];
    if (span.last < span.first) {
        span = {first, last};
    } else {
        span.first = std::min(span.first, first);
        span.last = std::max(span.last, last);
    }
}

bool StudyFootprint::holds(int column, int row) const {
    if (row < 0 || row >= source_h) return false;
    const Span& span = rows[static_cast<std::size_t>(row)];
    return column >= span.first && column <= span.last;
}

namespace {

StudyFootprint empty_footprint(int source_w, int source_h) {
    StudyFootprint footprint;
    footprint.source_w = source_w;
    footprint.source_h = source_h;
    footprint.rows.assign(static_cast<std::size_t>(source_h), {});
    return footprint;
}

// Takes in the convex hull of the points, a pixel wider all round: for a row,
// the hull's extent across it lies between the crossings of the segments
// joining every two points (a hull's edges are among them).
void add_study_hull(StudyFootprint& footprint, const ScreenPoint (&screen)[vertex_count + 1]) {
    int top = screen[1].y, bottom = screen[1].y;
    for (int v = 2; v <= vertex_count; ++v) {
        top = std::min<int>(top, screen[v].y);
        bottom = std::max<int>(bottom, screen[v].y);
    }
    for (int y = top; y <= bottom; ++y) {
        double left = 1e9, right = -1e9;
        for (int a = 1; a <= vertex_count; ++a)
            for (int b = a; b <= vertex_count; ++b) {
                const ScreenPoint p = screen[a], q = screen[b];
                if (std::min(p.y, q.y) > y || std::max(p.y, q.y) < y) continue;
                if (p.y == q.y) {
                    left = std::min<double>(left, std::min(p.x, q.x));
                    right = std::max<double>(right, std::max(p.x, q.x));
                } else {
                    const double x = p.x + static_cast<double>(q.x - p.x) * (y - p.y) / (q.y - p.y);
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        const int first = static_cast<int>(std::floor(left)) - 1, last = static_cast<int>(std::ceil(right)) + 1;
        for (int row = y - 1; row <= y + 1; ++row) footprint.add(row, first, last);
    }
}

}  // namespace

StudyFootprint frame_study_footprint(const ScreenPoint (&screen)[vertex_count + 1]) {
    StudyFootprint footprint = empty_footprint(320, 200);
    add_study_hull(footprint, screen);
    return footprint;
}

const StudyFootprint& run_study_footprint(const Timeline& timeline) {
    // The frames' angles are what the footprint comes of: their hash is the key.
    std::uint64_t key = 1469598103934665603u ^ static_cast<std::uint64_t>(timeline.frame_count());
    for (const TimelineFrame& frame : timeline.frames)
        for (const std::int16_t angle : {frame.angle_x, frame.angle_y, frame.angle_z})
            key = (key ^ static_cast<std::uint16_t>(angle)) * 1099511628211u;
    static std::uint64_t kept_key = 0;
    static StudyFootprint kept;
    if (kept.rows.empty() || kept_key != key) {
        kept = empty_footprint(320, 200);
        const ProgramStateKeeper state;
        for (const TimelineFrame& frame : timeline.frames) {
            rotate_model(frame.angle_x, frame.angle_y, frame.angle_z);
            project_model();
            add_study_hull(kept, screen_points);
        }
        kept_key = key;
    }
    return kept;
}

StudyFootprint picture_study_footprint(const std::uint8_t* indices, int source_w, int source_h) {
    StudyFootprint footprint = empty_footprint(source_w, source_h);
    for (int y = 0; y < source_h; ++y) {
        const std::uint8_t* row = indices + static_cast<std::ptrdiff_t>(y) * source_w;
        int first = 0, last = source_w - 1;
        while (first < source_w && row[first] == 0) ++first;
        while (last >= first && row[last] == 0) --last;
        footprint.add(y, first, last);
    }
    return footprint;
}

// --- Measure -----------------------------------------------------------------------------------

StudyPanelMeasure measure_study_panel(const StudyPanelLook& look, int scale) {
    const int pad = study_panel_pad(scale), line = StudyCanvas::text_height(scale);
    int w = std::max(StudyCanvas::text_width(look.title, scale), StudyCanvas::text_width(look.reserve, scale));
    for (const std::string& text : look.lines) w = std::max(w, StudyCanvas::text_width(text, scale));
    if (look.grid) w = std::max(w, study_grid_side(scale));
    if (look.figure) w = std::max(w, look.figure->w);
    const int lines = 1 + static_cast<int>(look.lines.size()) + look.reserve_lines;
    return {w + 2 * pad, 2 * pad + line * lines + (look.grid ? study_grid_side(scale) + pad : 0) +
                             (look.figure ? look.figure->h + pad : 0)};
}

// --- Place -------------------------------------------------------------------------------------

namespace {

// The lines wrapped at `columns` characters, each line's continuations
// indented under its text after the key (the key list's second column), or
// by 4 where that leaves too little.
std::vector<std::string> wrap_study_panel_lines(const std::vector<std::string>& lines, std::size_t columns) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.size() <= columns) {
            out.push_back(line);
            continue;
        }
        // The text after the first run of two spaces past the line's start.
        const std::size_t start = line.find_first_not_of(' ');
        const std::size_t gap = line.find("  ", start == std::string::npos ? 0 : start);
        // (A line with no second column, itself a rest, under its own start.)
        std::size_t indent = gap == std::string::npos ? start : line.find_first_not_of(' ', gap);
        if (indent == std::string::npos || indent > columns / 2) indent = 4;
        std::string rest = line;
        if (start != std::string::npos && start > indent) rest = std::string(indent, ' ') + line.substr(start);
        while (rest.size() > columns) {
            // At the last space within the columns past the line's indent,
            // else (a word longer than the room) at the columns.
            std::size_t cut = rest.rfind(' ', columns);
            if (cut == std::string::npos || cut <= rest.find_first_not_of(' ')) cut = columns;
            out.push_back(rest.substr(0, cut));
            std::size_t next = rest.find_first_not_of(' ', cut);
            rest = std::string(indent, ' ') + (next == std::string::npos ? std::string() : rest.substr(next));
        }
        if (rest.find_first_not_of(' ') != std::string::npos) out.push_back(rest);
    }
    return out;
}

// The view's rows, each with the columns the cube may take (x1 <= x0: none).
struct StudyBlockedRow {
    int x0 = 0, x1 = 0;
};

std::vector<StudyBlockedRow> blocked_study_rows(int height, const PixelRect& picture, const StudyFootprint& cube) {
    std::vector<StudyBlockedRow> rows(static_cast<std::size_t>(std::max(height, 0)));
    if (picture.w <= 0 || picture.h <= 0 || cube.source_w <= 0 || cube.source_h <= 0) return rows;
    for (int y = std::max(picture.y, 0); y < std::min(picture.y + picture.h, height); ++y) {
        const int source_row = static_cast<int>(static_cast<std::int64_t>(y - picture.y) * cube.source_h / picture.h);
        const StudyFootprint::Span& span = cube.rows[static_cast<std::size_t>(source_row)];
        if (span.last < span.first) continue;
        // The view's columns that show source columns first..last.
        const auto edge = [&](int column) {
            return picture.x + static_cast<int>((static_cast<std::int64_t>(column) * picture.w + cube.source_w - 1) /
                                                cube.source_w);
        };
        rows[static_cast<std::size_t>(y)] = {edge(span.first), edge(span.last + 1)};
    }
    return rows;
}

bool overlap_study_rects(const PixelRect& a, const PixelRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class StudyPanelPlacer {
public:
    StudyPanelPlacer(int width, int height, int foot, const PixelRect& picture, const StudyFootprint& cube, int scale)
        : width_(width),
          margin_(8 * scale),
          gap_(4 * scale),
          limit_(foot < height ? foot - gap_ : height - margin_),
          blocked_(blocked_study_rows(height, picture, cube)) {}

    // A place for a w x h panel along a side (left or right), scanned down
    // from the top or up from the foot, clear of the cube and of the panels
    // placed; none where there is none.
    std::optional<PixelRect> find(int w, int h, bool right, bool upwards) const {
        if (w > width_ - 2 * margin_) return std::nullopt;
        const int x = right ? width_ - margin_ - w : margin_;
        int y = upwards ? limit_ - h : margin_;
        while (y >= margin_ && y + h <= limit_) {
            const PixelRect rect{x, y, w, h};
            // The rows of the cube and the panels in the way: the next place
            // to try is past the farthest of them.
            std::optional<int> past;
            const int from = std::max(y - gap_, 0), to = std::min(y + h + gap_, static_cast<int>(blocked_.size()));
            for (int k = from; k < to; ++k) {
                const StudyBlockedRow& row = blocked_[static_cast<std::size_t>(k)];
                if (row.x1 <= row.x0 || row.x1 <= x - gap_ || row.x0 >= x + w + gap_) continue;
                const int next = upwards ? k - gap_ - h : k + gap_ + 1;
                past = !past ? next : upwards ? std::min(*past, next) : std::max(*past, next);
            }
            const PixelRect around{x - gap_, y - gap_, w + 2 * gap_, h + 2 * gap_};
            for (const PixelRect& other : placed_) {
                if (!overlap_study_rects(around, other)) continue;
                const int next = upwards ? other.y - gap_ - h : other.y + other.h + gap_;
                past = !past ? next : upwards ? std::min(*past, next) : std::max(*past, next);
            }
            if (!past) return rect;
            y = *past;
        }
        return std::nullopt;
    }

    // A w x h panel along a side with its top at y, if it is clear there.
    std::optional<PixelRect> at(int w, int h, bool right, int y) const {
        if (w > width_ - 2 * margin_ || y < margin_ || y + h > limit_) return std::nullopt;
        const int x = right ? width_ - margin_ - w : margin_;
        const int from = std::max(y - gap_, 0), to = std::min(y + h + gap_, static_cast<int>(blocked_.size()));
        for (int k = from; k < to; ++k) {
            const StudyBlockedRow& row = blocked_[static_cast<std::size_t>(k)];
            if (row.x1 > row.x0 && row.x1 > x - gap_ && row.x0 < x + w + gap_) return std::nullopt;
        }
        const PixelRect around{x - gap_, y - gap_, w + 2 * gap_, h + 2 * gap_};
        for (const PixelRect& other : placed_)
            if (overlap_study_rects(around, other)) return std::nullopt;
        return PixelRect{x, y, w, h};
    }

    void take(const PixelRect& rect) { placed_.push_back(rect); }
    void give_back(std::size_t count) { placed_.resize(placed_.size() - std::min(count, placed_.size())); }

private:
    int width_, margin_, gap_, limit_;
    std::vector<StudyBlockedRow> blocked_;
    std::vector<PixelRect> placed_;
};

// A wrapping panel's lines in parts, "keys (1 of 2)" and on, down its own
// side and then the other: each part at the side's topmost free place, as
// many lines as it holds, ending before a wrapped line's rest (a line indented more
// than the first), at the widest of `looks` (the panel whole, then
// narrower) whose parts all find a place, four at most. Returns whether
// they did.
template <typename FindOn, typename AtOn>
bool place_study_panel_parts(const OverlayPanel& panel, std::size_t index, const std::vector<StudyPanelLook>& looks,
                             const FindOn& find_on, const AtOn& at_on, bool right_first, StudyPanelPlacer& placer,
                             std::vector<StudyPanelPlace>& placed) {
    constexpr std::size_t most_parts = 4;
    const auto part_look = [&](const std::vector<std::string>& lines, std::size_t from, std::size_t to) {
        return StudyPanelLook{panel.title + " (9 of 9)",
                              std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(from),
                                                       lines.begin() + static_cast<std::ptrdiff_t>(to)),
                              false,
                              {},
                              0};
    };
    for (const StudyPanelLook& look : looks) {
        const std::vector<std::string>& lines = look.lines;
        if (lines.size() < 2) continue;
        const auto indent = [](const std::string& line) { return line.find_first_not_of(' '); };
        const auto starts = [&](std::size_t k) { return k == lines.size() || indent(lines[k]) <= indent(lines[0]); };
        std::vector<StudyPanelPlace> trial;
        std::size_t from = 0;
        for (const bool right : {right_first, !right_first}) {
            while (from < lines.size() && trial.size() < most_parts) {
                // The topmost place on this side that holds the next line
                // and its rest, then there the most lines that fit, by
                // halving (fewer lines fit where more do), back to the start
                // of a line.
                std::size_t least = from + 1;
                while (!starts(least)) ++least;
                const std::optional<PixelRect> top = find_on(part_look(lines, from, least), right);
                if (!top) break;
                std::size_t fits = least, lo = least + 1, hi = lines.size();
                while (lo <= hi) {
                    const std::size_t mid = lo + (hi - lo) / 2;
                    if (at_on(part_look(lines, from, mid), right, top->y)) {
                        fits = mid;
                        lo = mid + 1;
                    } else {
                        hi = mid - 1;
                    }
                }
                std::size_t to = fits;
                while (to > least && !starts(to)) --to;
                const StudyPanelLook part = part_look(lines, from, to);
                const std::optional<PixelRect> place = at_on(part, right, top->y);
                if (!place) break;
                placer.take(*place);
                trial.push_back({index, part, false, *place});
                from = to;
            }
        }
        if (from == lines.size()) {
            for (std::size_t k = 0; k < trial.size(); ++k)
                trial[k].look.title = text_format("%s (%zu of %zu)", panel.title.c_str(), k + 1, trial.size());
            placed.insert(placed.end(), trial.begin(), trial.end());
            return true;
        }
        placer.give_back(trial.size());
    }
    return false;
}

}  // namespace

std::vector<StudyPanelPlace> place_study_panels(const std::vector<OverlayPanel>& panels, int width, int height,
                                                int foot, const PixelRect& picture, const StudyFootprint& cube,
                                                int scale) {
    StudyPanelPlacer placer(width, height, foot, picture, cube, scale);
    std::vector<StudyPanelPlace> placed;
    std::vector<std::size_t> order;
    for (const bool first : {true, false})
        for (std::size_t i = 0; i < panels.size(); ++i)
            if (panels[i].drawn && panels[i].first == first) order.push_back(i);
    for (const std::size_t i : order) {
        const OverlayPanel& panel = panels[i];
        // The bottom's panel up from the foot, the others down from the top.
        const bool right_first = panel.side == PanelSide::right, upwards = panel.side == PanelSide::bottom;
        const auto find_on = [&](const StudyPanelLook& look, bool right) {
            const StudyPanelMeasure size = measure_study_panel(look, scale);
            return placer.find(size.w, size.h, right, upwards);
        };
        const auto at_on = [&](const StudyPanelLook& look, bool right, int y) {
            const StudyPanelMeasure size = measure_study_panel(look, scale);
            return placer.at(size.w, size.h, right, y);
        };
        StudyPanelLook whole{
            panel.title,
            panel.lines,
            panel.swatches.has_value(),
            panel.reserve,
            panel.reserve_line ? 1 : 0,
            panel.figure ? std::optional<PanelFigureSize>(panel_figure_size(*panel.figure, scale)) : std::nullopt};
        std::vector<StudyPanelLook> looks{whole};
        if (panel.wraps) {
            // Narrower by four characters at a time, down to the title's
            // width (and the palette's colours'), or 24 characters.
            // (A part's title says "(1 of 2)" too; the palette's colours,
            // which are not split, take 24.)
            std::size_t longest = panel.reserve.size();
            const std::size_t least = panel.swatches ? std::max<std::size_t>(panel.title.size(), 24)
                                                     : std::max<std::size_t>(panel.title.size() + 9, 20);
            for (const std::string& line : panel.lines) longest = std::max(longest, line.size());
            for (std::size_t columns = longest - std::min<std::size_t>(longest, 4); columns >= least; columns -= 4) {
                StudyPanelLook narrower = whole;
                narrower.lines = wrap_study_panel_lines(panel.lines, columns);
                if (!panel.reserve.empty()) {
                    // The reserve's lines, less those of the line it keeps
                    // room for (the last) where that is there.
                    const auto wrapped = [&](const std::string& line) {
                        return static_cast<int>(wrap_study_panel_lines({line}, columns).size());
                    };
                    const int there = panel.reserve_line || panel.lines.empty() ? 0 : wrapped(panel.lines.back());
                    narrower.reserve = panel.reserve.substr(0, columns);
                    narrower.reserve_lines = std::max(0, wrapped(panel.reserve) - there);
                }
                looks.push_back(narrower);
            }
        }
        const std::size_t whole_looks = looks.size();
        // Its own side at any width first, then the other's, so that a
        // panel whose lines grow a little narrows where it stands.
        const auto place_one = [&](std::size_t from, std::size_t to, bool folded) {
            for (const bool right : {right_first, !right_first})
                for (std::size_t k = from; k < to; ++k)
                    if (const std::optional<PixelRect> at = find_on(looks[k], right)) {
                        placer.take(*at);
                        placed.push_back({i, looks[k], folded, *at});
                        return true;
                    }
            return false;
        };
        if (place_one(0, whole_looks, false)) continue;
        // In two or three parts (not the palette's, whose colours are one),
        // each beginning a line of its own (not a wrapped line's rest).
        if (panel.wraps && !panel.swatches &&
            place_study_panel_parts(panel, i, looks, find_on, at_on, right_first, placer, placed))
            continue;
        // Folded: its title, then its title cut shorter and shorter.
        looks.push_back({panel.title + study_folded_note, {}, false, {}, 0});
        looks.push_back({panel.title + " (folded)", {}, false, {}, 0});
        for (std::size_t keep = panel.title.size(); keep > 12;) {
            keep -= std::min<std::size_t>(keep - 12, 4);
            looks.push_back({panel.title.substr(0, keep) + "... (folded)", {}, false, {}, 0});
        }
        place_one(whole_looks, looks.size(), true);
    }
    return placed;
}

}  // namespace kalvorin::front_ends
