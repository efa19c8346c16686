#include "front_ends/terminal/terminal_symbols.h"

#include <chafa.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

namespace kalvorin::front_ends {

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;
constexpr int points = 8;  // a cell's points across and down, as libchafa matches them
constexpr int cell_points = points * points;
// The cells given to libchafa go side by side, this many to a row.
constexpr int atlas_columns = 64;

constexpr std::uint32_t blank = ' ', full_block = 0x2588;
constexpr std::uint32_t shades[4] = {' ', 0x2591, 0x2592, 0x2593};

// The top byte is left out, and the largest result is 3 x 255 x 255 = 195075, well within an int.
int squared_distance(std::uint32_t x, std::uint32_t y) {
    int sum = 0;
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>(x >> shift & 255) - static_cast<int>(y >> shift & 255);
        sum += d * d;
    }
    return sum;
}

// The value's size chooses one to four bytes: the full block, 2588h, takes three, E2h 96h 88h.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The SGR parameters of a colour: `ground` 3 for the foreground, 4 for the background.
void append_colour(std::string& out, SymbolColours mode, int ground, std::uint32_t colour) {
    switch (mode) {
    case SymbolColours::truecolour:
        out += std::to_string(ground) + "8;2;" + std::to_string(colour >> 16 & 255) + ';' +
               std::to_string(colour >> 8 & 255) + ';' + std::to_string(colour & 255);
        return;
    case SymbolColours::indexed_256: out += std::to_string(ground) + "8;5;" + std::to_string(colour); return;
    case SymbolColours::indexed_16:
        // Colours 0-7 give 30-37 or 40-47, and the bright 8-15 give 90-97 or 100-107: foreground
        // 12 is (3 + 6) * 10 + 12 - 8 = 94.
        out += std::to_string(colour < 8 ? ground * 10 + static_cast<int>(colour)
                                         : (ground + 6) * 10 + static_cast<int>(colour) - 8);
        return;
    }
}

}  // namespace

struct SymbolPicture::Chafa {
    // The map owns a reference to each canvas, kept for the next frame that needs as many rows and
    // released in the destructor.
    std::map<int, ChafaCanvas*> canvases;  // by rows of cells
    std::vector<std::uint8_t> rgba;
    ~Chafa() {
        for (auto& [rows, canvas] : canvases) chafa_canvas_unref(canvas);
    }
};

SymbolPicture::SymbolPicture(const PictureStyle& style) : style_(style), chafa_(std::make_unique<Chafa>()) {}

SymbolPicture::~SymbolPicture() = default;

// Forgets only what the terminal shows. The cells and looks stay valid, so the next write can send
// the picture again without matching it anew.
void SymbolPicture::invalidate() {
    for (Shown& s : shown_) s.known = false;
}

void SymbolPicture::forget(int column, int row) {
    const int c = column - placement_.left, r = row - placement_.top;
    if (c < 0 || r < 0 || c >= placement_.columns || r >= placement_.rows || shown_.empty()) return;
    shown_[static_cast<std::size_t>(r * placement_.columns + c)].known = false;
}

void SymbolPicture::resize(const PicturePlacement& p) {
    placement_ = p;
    const auto columns = static_cast<std::size_t>(p.columns), rows = static_cast<std::size_t>(p.rows);
    // Each point takes the frame pixel under its centre. With 80 columns there are 640 points
    // across: the first reads pixel 0 and the last 1279 * 320 / 1280 = 319, so the index stays
    // inside the frame.
    source_x_.resize(columns * points);
    source_y_.resize(rows * points);
    for (std::size_t x = 0; x < source_x_.size(); ++x)
        source_x_[x] = static_cast<int>((2 * x + 1) * frame_width / (2 * source_x_.size()));
    for (std::size_t y = 0; y < source_y_.size(); ++y)
        source_y_[y] = static_cast<int>((2 * y + 1) * frame_height / (2 * source_y_.size()));
    points_.assign(columns * rows * cell_points, 0);
    // The number of cells sets how much a colour must cover to get its own look, so the looks are
    // worked out again even if the colours stay the same.
    looks_unset_ = true;
    cells_.assign(columns * rows, Cell{});
    shown_.assign(columns * rows, Shown{});
    all_changed_ = true;
}

// The cells' points, and which cells changed: a cell of one colour is that
// colour's blank now; the others wait for libchafa. Only the cells whose
// points fall in the frame's changed columns of its changed rows are looked at.
void SymbolPicture::sample(const std::uint8_t* memory) {
    const int columns = placement_.columns, rows = placement_.rows;
    to_match_.clear();
    // Each frame row's changed columns [left, right).
    std::array<std::pair<int, int>, frame_height> spans{};
    for (int y = 0; y < frame_height; ++y) {
        const std::uint8_t* a = memory + y * frame_width;
        const std::uint8_t* b = frame_.data() + y * frame_width;
        if (all_changed_) {
            spans[static_cast<std::size_t>(y)] = {0, frame_width};
        } else if (std::memcmp(a, b, frame_width) != 0) {
            // The rows are known to differ, so both scans stop at a differing pixel without a
            // bounds check.
            int left = 0, right = frame_width;
            while (a[left] == b[left]) ++left;
            while (a[right - 1] == b[right - 1]) --right;
            spans[static_cast<std::size_t>(y)] = {left, right};
        }
    }
    // Copied only after the spans are found, as they come from comparing with the old frame;
    // update_looks then counts the colours of this new copy.
    std::memcpy(frame_.data(), memory, frame_.size());
    std::uint8_t p[cell_points];
    for (int row = 0; row < rows; ++row) {
        // Starts as an empty span, so a row of cells whose sampled frame rows did not change skips
        // all its columns.
        int left = frame_width, right = 0;
        for (int y = 0; y < points; ++y) {
            const auto& [l, r] = spans[static_cast<std::size_t>(source_y_[static_cast<std::size_t>(row * points + y)])];
            if (l < r) {
                left = std::min(left, l);
                right = std::max(right, r);
            }
        }
        for (int column = 0; column < columns && left < right; ++column) {
            const int* xs = &source_x_[static_cast<std::size_t>(column * points)];
            // The points' pixels never decrease from left to right, so the first and last decide.
            // With 80 columns and changes in [100, 104), only column 25 remains, which reads
            // pixels 100 to 103.
            if (xs[points - 1] < left || xs[0] >= right) continue;
            const int cell = row * columns + column;
            for (int y = 0; y < points; ++y) {
                const std::uint8_t* source =
                    memory + source_y_[static_cast<std::size_t>(row * points + y)] * frame_width;
                for (int x = 0; x < points; ++x) p[y * points + x] = source[xs[x]];
            }
            std::uint8_t* kept = &points_[static_cast<std::size_t>(cell) * cell_points];
            // The span is the widest over eight rows of points, so a cell inside it may still be
            // the same and keeps its symbol. After a change of colours or placement this shortcut
            // is off, since equal numbers may need another match.
            if (!all_changed_ && std::memcmp(p, kept, cell_points) == 0) continue;
            std::memcpy(kept, p, cell_points);
            if (std::all_of(p + 1, p + cell_points, [&](std::uint8_t v) { return v == p[0]; }))
                cells_[static_cast<std::size_t>(cell)] = {blank, p[0], p[0]};
            else
                to_match_.push_back(cell);
        }
    }
}

// libchafa's symbols for the changed cells of more than one colour, all in
// one image of `atlas_columns` cells across.
void SymbolPicture::match(const std::uint32_t* colours) {
    if (to_match_.empty()) return;
    const int count = static_cast<int>(to_match_.size());
    const int rows = (count + atlas_columns - 1) / atlas_columns;
    ChafaCanvas*& canvas = chafa_->canvases[rows];
    if (canvas == nullptr) {
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, atlas_columns, rows);
        chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
        ChafaSymbolMap* symbols = chafa_symbol_map_new();
        const int tags = style_.half_blocks_only
                             ? CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID
                             : CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID;
        chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
        chafa_canvas_config_set_symbol_map(config, symbols);
        chafa_symbol_map_unref(symbols);
        chafa_canvas_config_set_work_factor(config, 0.2f);
        canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
    }
    // libchafa's worker threads: one for every 3000 cells (a thread more than
    // the work needs costs more in waking it than it saves).
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    chafa_set_n_threads(std::clamp((count + 2999) / 3000, 1, cores));

    const int width = atlas_columns * points, height = rows * points;
    chafa_->rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* p =
            &points_[static_cast<std::size_t>(to_match_[static_cast<std::size_t>(i)]) * cell_points];
        const int left = i % atlas_columns * points, top = i / atlas_columns * points;
        for (int y = 0; y < points; ++y) {
            std::uint8_t* o = &chafa_->rgba[(static_cast<std::size_t>(top + y) * static_cast<std::size_t>(width) +
                                             static_cast<std::size_t>(left)) *
                                            4];
            for (int x = 0; x < points; ++x, o += 4) {
                const std::uint32_t rgb = colours[p[y * points + x]];
                o[0] = static_cast<std::uint8_t>(rgb >> 16);
                o[1] = static_cast<std::uint8_t>(rgb >> 8);
                o[2] = static_cast<std::uint8_t>(rgb);
                o[3] = 0xFF;
            }
        }
    }
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, chafa_->rgba.data(), width, height, width * 4);

    for (int i = 0; i < count; ++i) {
        const int cell = to_match_[static_cast<std::size_t>(i)];
        const std::uint8_t* p = &points_[static_cast<std::size_t>(cell) * cell_points];
        const gint x = i % atlas_columns, y = i / atlas_columns;
        const std::uint32_t symbol = chafa_canvas_get_char_at(canvas, x, y);
        gint fg = 0, bg = 0;
        chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
        // The nearest of the cell's own colours to each of libchafa's.
        auto nearest = [&](gint rgb) {
            std::uint8_t best = p[0];
            int best_distance = 1 << 30;
            for (int k = 0; k < cell_points; ++k) {
                const int d = squared_distance(colours[p[k]] & 0xFFFFFF, static_cast<std::uint32_t>(rgb));
                if (d < best_distance) {
                    best_distance = d;
                    best = p[k];
                }
            }
            return best;
        };
        const std::uint8_t f = nearest(fg), b = nearest(bg);
        Cell& c = cells_[static_cast<std::size_t>(cell)];
        if (symbol == blank || f == b)
            c = {blank, b, b};
        else if (symbol == full_block)
            c = {blank, f, f};
        else
            c = {symbol, f, b};
    }
}

// Each colour's look: the colours that cover at least two cells' worth of the
// frame have a look each, of their hue where that can be; the rest take the
// look of the nearest of those. Worked out again only when the colours, or
// which of them are in use and which cover that much, change.
void SymbolPicture::update_looks(const std::uint32_t* colours, bool colours_changed) {
    std::array<int, 256> count{};
    for (std::uint8_t v : frame_) ++count[v];
    // In 80 x 25 cells a cell covers 32 of the frame's pixels, so a colour needs 64 to get a look
    // of its own.
    const int enough = std::max(1, 2 * frame_width * frame_height / std::max(1, placement_.columns * placement_.rows));
    std::vector<int> significant;
    std::array<std::uint8_t, 256> use{};  // 0 unused, 1 used, 2 covering enough
    for (int i = 0; i < 256; ++i) {
        const int n = count[static_cast<std::size_t>(i)];
        use[static_cast<std::size_t>(i)] = n >= enough ? 2 : n > 0 ? 1 : 0;
        if (n >= enough) significant.push_back(i);
    }
    // Counts that move without crossing a limit leave the looks alone, so colours do not flicker
    // from frame to frame.
    if (!colours_changed && use == use_) return;
    use_ = use;
    // The most used come first, so pop_back gives up the least used; of equal ones, the higher
    // number goes first.
    std::stable_sort(significant.begin(), significant.end(), [&](int x, int y) {
        return count[static_cast<std::size_t>(x)] > count[static_cast<std::size_t>(y)];
    });
    // Tries with fewer colours until map_colours returns true or at most one is left, so the loop
    // ends.
    for (;;) {
        std::array<bool, 256> used{};
        for (int i : significant) used[static_cast<std::size_t>(i)] = true;
        if (map_colours(style_.colours, colours, used, looks_) || significant.size() <= 1) break;
        significant.pop_back();
    }
    for (int i = 0; i < 256; ++i) {
        // Those given up above are no longer in the list, so they get a neighbour's look here like
        // the rarely used ones.
        if (count[static_cast<std::size_t>(i)] == 0 ||
            std::find(significant.begin(), significant.end(), i) != significant.end())
            continue;
        // Happens with very few cells: a single one asks for 128000 pixels where the frame has
        // 64000. Each colour in use is then mapped by itself.
        if (significant.empty()) {
            std::array<bool, 256> used{};
            used[static_cast<std::size_t>(i)] = true;
            map_colours(style_.colours, colours, used, looks_);
            continue;
        }
        int best = significant.front();
        for (int s : significant)
            if (squared_distance(colours[s] & 0xFFFFFF, colours[i] & 0xFFFFFF) <
                squared_distance(colours[best] & 0xFFFFFF, colours[i] & 0xFFFFFF))
                best = s;
        looks_[static_cast<std::size_t>(i)] = looks_[static_cast<std::size_t>(best)];
    }
}

SymbolPicture::Shown SymbolPicture::shown_of(const Cell& cell) const {
    const CellLook& f = looks_[cell.foreground];
    const CellLook& b = looks_[cell.background];
    if (cell.symbol == blank) {
        if (b.shade != 0) return {shades[b.shade], b.foreground, b.background, true};
        // In 16 colours a bright colour is a foreground's (a full block): the
        // Linux console's backgrounds are the dark eight.
        if (style_.colours == SymbolColours::indexed_16 && b.background >= 8)
            return {full_block, b.background, 0, true};
        // The foreground does not show in a blank; a fixed 0 keeps it from making two equal cells
        // differ.
        return {blank, 0, b.background, true};
    }
    // A symbol takes plain colours: a shade's own colour (the one over).
    const std::uint32_t fg = f.shade != 0 ? f.foreground : f.background;
    const std::uint32_t bg = b.shade != 0 ? b.foreground : b.background;
    // Two colour numbers can share a look, and the symbol would then not be seen.
    if (fg == bg) return {blank, 0, bg, true};
    return {cell.symbol, fg, bg, true};
}

// The cells that differ from what the terminal shows, each run of them from
// the cursor placed at its first.
void SymbolPicture::write(std::string& out) {
    const int columns = placement_.columns, rows = placement_.rows;
    bool any = false;
    bool have_fg = false, have_bg = false;
    std::uint32_t fg = 0, bg = 0;
    for (int row = 0; row < rows; ++row) {
        int next = -1;  // the column the cursor is at, in this row
        for (int column = 0; column < columns; ++column) {
            const auto cell = static_cast<std::size_t>(row * columns + column);
            const Shown s = shown_of(cells_[cell]);
            if (s == shown_[cell]) continue;
            shown_[cell] = s;
            if (column != next)
                out += "\x1b[" + std::to_string(placement_.top + row + 1) + ';' +
                       std::to_string(placement_.left + column + 1) + 'H';
            next = column + 1;
            const bool set_fg = s.symbol != blank && (!have_fg || fg != s.foreground);
            const bool set_bg = !have_bg || bg != s.background;
            if (!any) {
                out += "\x1b[0m";
                any = true;
            }
            if (set_fg || set_bg) {
                out += "\x1b[";
                if (set_fg) append_colour(out, style_.colours, 3, s.foreground);
                if (set_fg && set_bg) out += ';';
                if (set_bg) append_colour(out, style_.colours, 4, s.background);
                out += 'm';
                if (set_fg) {
                    fg = s.foreground;
                    have_fg = true;
                }
                bg = s.background;
                have_bg = true;
            }
            append_utf8(out, s.symbol);
        }
    }
    if (any) out += "\x1b[0m";
}

// Reads 64000 bytes of `memory`, and as many bytes of `colours` as colours_ holds.
void SymbolPicture::encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& placement,
                           std::string& out) {
    // A move without a change of size also starts afresh, since what is shown belongs to the old
    // position. The empty test covers a first call whose placement equals the initial one.
    if (placement.columns != placement_.columns || placement.rows != placement_.rows ||
        placement.left != placement_.left || placement.top != placement_.top || cells_.empty())
        resize(placement);
    const bool colours_changed = std::memcmp(colours, colours_.data(), sizeof colours_) != 0;
    if (colours_changed) {
        std::memcpy(colours_.data(), colours, sizeof colours_);
        // Libchafa matches by real colours, so new ones call for matching even where the frame is
        // the same.
        all_changed_ = true;
    }
    sample(memory);
    match(colours);
    update_looks(colours, colours_changed || looks_unset_);
    looks_unset_ = false;
    write(out);
    // Cleared last: sample has to see it set by resize or by the change of colours.
    all_changed_ = false;
}

}  // namespace kalvorin::front_ends
