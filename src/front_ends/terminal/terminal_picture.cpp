#include "front_ends/terminal/terminal_picture.h"

#include <chafa.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "front_ends/terminal/terminal_kitty.h"
#include "front_ends/terminal/terminal_sixel.h"
#include "front_ends/terminal/terminal_symbols.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

// The down factor for an across factor: 1.2 times it, rounded (so that 320 x
// 200 pixels keep the 4:3 shape as nearly as whole factors can).
int down_factor(int across) { return std::max(1, (12 * across + 5) / 10); }

// Takes a column and row counted from 0, while the terminal counts from 1: (0, 0) gives ESC [1;1H.
void move_to(std::string& out, int column, int row) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

TerminalGeometry bounded_geometry(const TerminalGeometry& t) {
    TerminalGeometry g;
    g.columns = std::clamp(t.columns, 1, max_terminal_cells);
    g.rows = std::clamp(t.rows, 1, max_terminal_cells);
    g.cell_width = std::clamp(t.cell_width, 1, max_cell_width);
    g.cell_height = std::clamp(t.cell_height, 1, max_cell_height);
    return g;
}

TerminalGeometry window_geometry(const TerminalGeometry& known, unsigned columns, unsigned rows, unsigned width,
                                 unsigned height, std::string* unbelievable) {
    TerminalGeometry g = known;
    if (columns == 0 || rows == 0 || columns > max_terminal_cells || rows > max_terminal_cells) return g;
    g.columns = static_cast<int>(columns);
    g.rows = static_cast<int>(rows);
    if (width < columns || height < rows) return g;
    const unsigned cell_width = width / columns, cell_height = height / rows;
    if (believable_cell(cell_width, cell_height)) {
        g.cell_width = static_cast<int>(cell_width);
        g.cell_height = static_cast<int>(cell_height);
    } else if (unbelievable != nullptr) {
        *unbelievable = "the terminal says its " + std::to_string(columns) + "x" + std::to_string(rows) +
                        " cells are " + std::to_string(width) + "x" + std::to_string(height) + " pixels, cells of " +
                        std::to_string(cell_width) + "x" + std::to_string(cell_height) +
                        " (pictures are drawn for cells of at most " + std::to_string(max_cell_width) + "x" +
                        std::to_string(max_cell_height) + ")";
    }
    return g;
}

PicturePlacement place_picture(PictureKind kind, const TerminalGeometry& terminal) {
    // Every size is bounded, and the sums and products are taken in 64 bits:
    // none of them can overflow.
    using Size = std::int64_t;
    const TerminalGeometry t = bounded_geometry(terminal);
    const Size columns = t.columns, cell_w = t.cell_width, cell_h = t.cell_height;
    PicturePlacement p;
    if (kind == PictureKind::symbols) {
        // The 4:3 picture in whole cells.
        const Size rows = t.rows;
        const Size across = std::min<Size>(columns, max_symbol_cells), down = std::min<Size>(rows, max_symbol_cells);
        const Size picture_rows = std::clamp<Size>(across * cell_w * 3 / (4 * cell_h), 1, down);
        const Size picture_columns =
            std::clamp<Size>((picture_rows * cell_h * 4 + 3 * cell_w / 2) / (3 * cell_w), 1, across);
        p.rows = static_cast<int>(picture_rows);
        p.columns = static_cast<int>(picture_columns);
        p.left = static_cast<int>((columns - picture_columns) / 2);
        p.top = static_cast<int>((rows - picture_rows) / 2);
        return p;
    }
    // Pixels stay clear of the last row: an image that reached it would
    // scroll the screen. They take at most max_picture_side of it.
    const Size rows = std::max<Size>(t.rows - 1, 1);
    const Size usable_columns = std::clamp<Size>(max_picture_side / cell_w, 1, columns);
    const Size usable_rows = std::clamp<Size>(max_picture_side / cell_h, 1, rows);
    Size picture_columns = 0, picture_rows = 0;
    for (int across = 16; across >= 1; --across) {
        const Size width = Size{frame_width} * across, height = Size{frame_height} * down_factor(across);
        const Size need_columns = (width + cell_w - 1) / cell_w;
        const Size need_rows = (height + cell_h - 1) / cell_h;
        if (need_columns > usable_columns || need_rows > usable_rows) continue;
        p.scale_x = across;
        p.scale_y = down_factor(across);
        picture_columns = need_columns;
        picture_rows = need_rows;
        p.picture_width = static_cast<int>(width);
        p.picture_height = static_cast<int>(height);
        break;
    }
    if (p.scale_x == 0) {
        // Smaller than the frame: the 4:3 picture shrunk into what fits.
        const Size width = std::min(usable_columns * cell_w, usable_rows * cell_h * 4 / 3);
        picture_columns = std::max<Size>(width / cell_w, 1);
        picture_rows = std::max<Size>(width * 3 / 4 / cell_h, 1);
        p.picture_width = static_cast<int>(picture_columns * cell_w);
        p.picture_height = static_cast<int>(picture_rows * cell_h);
    }
    p.columns = static_cast<int>(picture_columns);
    p.rows = static_cast<int>(picture_rows);
    p.image_width = static_cast<int>(picture_columns * cell_w);
    p.image_height = static_cast<int>(picture_rows * cell_h);
    p.left = static_cast<int>((columns - picture_columns) / 2);
    p.top = static_cast<int>((rows - picture_rows) / 2);
    return p;
}

namespace {

// The environment as libchafa takes it: pointers into `environment`, then null.
std::vector<gchar*> environment_pointers(const std::vector<std::string>& environment) {
    // The pointers hold while the strings in `environment` stay unchanged, so the list is built
    // just before it is used.
    std::vector<gchar*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);
    return envp;
}

}  // namespace

// The encoders' state between frames. `placed` tells whether `placement` still holds for
// `geometry`; `rgba` is kept so that its storage serves again for the next frame.
struct PictureEncoder::Chafa {
    ChafaTermInfo* term_info = nullptr;
    ChafaCanvas* canvas = nullptr;  // kitty's
    TerminalGeometry geometry{};
    PicturePlacement placement{};
    bool placed = false;
    std::vector<std::uint8_t> rgba;
    std::unique_ptr<SymbolPicture> symbols;
    SixelPicture sixel;
    KittyThroughTmux kitty_through_tmux;

    ~Chafa() {
        if (canvas != nullptr) chafa_canvas_unref(canvas);
        if (term_info != nullptr) chafa_term_info_unref(term_info);
    }
};

PictureEncoder::PictureEncoder(PictureStyle style, const std::vector<std::string>& environment)
    : style_(std::move(style)), chafa_(std::make_unique<Chafa>()) {
    // The terminal's own sequences as libchafa knows them for its TERM, and
    // for what it does not know (the kind was chosen for it), the common ones.
    std::vector<gchar*> envp = environment_pointers(environment);
    ChafaTermDb* db = chafa_term_db_get_default();
    chafa_->term_info = chafa_term_db_detect(db, envp.data());
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(chafa_->term_info, fallback);
    chafa_term_info_unref(fallback);
    // Made for this kind alone; encode() uses it without a null check under the same test of the
    // kind, while invalidate() has to check.
    if (style_.kind == PictureKind::symbols) chafa_->symbols = std::make_unique<SymbolPicture>(style_);
}

// Defined here because deleting chafa_ needs the complete Chafa type.
PictureEncoder::~PictureEncoder() = default;

// Passes the loss of the screen on to the encoders that remember what they have drawn. The direct
// kitty path needs no such step, as it sends the whole image on each call.
void PictureEncoder::invalidate() {
    chafa_->placed = false;
    if (chafa_->symbols) chafa_->symbols->invalidate();
    chafa_->sixel.invalidate();
    chafa_->kitty_through_tmux.invalidate();
}

void PictureEncoder::forget_cell(int column, int row) {
    if (chafa_->symbols) chafa_->symbols->forget(column, row);
}

void PictureEncoder::encode(const std::uint8_t* memory, const std::uint32_t* colours, const TerminalGeometry& claimed,
                            std::string& out) {
    Chafa& c = *chafa_;
    const TerminalGeometry terminal = bounded_geometry(claimed);
    // kitty through tmux takes the cells symbols would: the terminal scales
    // the image into them.
    const PictureKind placed_as = style_.through_tmux ? PictureKind::symbols : style_.kind;
    if (!(terminal == c.geometry) || !c.placed) {
        c.geometry = terminal;
        c.placement = place_picture(placed_as, terminal);
    }
    c.placed = true;
    if (style_.kind == PictureKind::sixel) {
        c.sixel.encode(memory, colours, c.placement, terminal.cell_width, terminal.cell_height, out);
    } else if (style_.kind == PictureKind::symbols) {
        c.symbols->encode(memory, colours, c.placement, out);
    } else if (style_.through_tmux) {
        c.kitty_through_tmux.encode(memory, colours, c.placement, out);
    } else {
        encode_kitty(memory, colours, terminal, out);
    }
}

// kitty's image by libchafa: the frame enlarged by whole factors into an
// image of the canvas's own size (black beyond the frame, in the last cells),
// so that libchafa resamples nothing.
void PictureEncoder::encode_kitty(const std::uint8_t* memory, const std::uint32_t* colours,
                                  const TerminalGeometry& terminal, std::string& out) {
    Chafa& c = *chafa_;
    const PicturePlacement& p = c.placement;
    int canvas_columns = 0, canvas_rows = 0, cell_width = 0, cell_height = 0;
    // The canvas is its own record of the size it was made for, so its configuration is read back
    // and compared. It is made anew when the cells or their pixel size differ, and otherwise used
    // again.
    if (c.canvas != nullptr) {
        const ChafaCanvasConfig* config = chafa_canvas_peek_config(c.canvas);
        chafa_canvas_config_get_geometry(config, &canvas_columns, &canvas_rows);
        chafa_canvas_config_get_cell_geometry(config, &cell_width, &cell_height);
    }
    if (c.canvas == nullptr || canvas_columns != p.columns || canvas_rows != p.rows ||
        cell_width != std::max(terminal.cell_width, 1) || cell_height != std::max(terminal.cell_height, 1)) {
        if (c.canvas != nullptr) chafa_canvas_unref(c.canvas);
        chafa_set_n_threads(1);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, p.columns, p.rows);
        chafa_canvas_config_set_cell_geometry(config, std::max(terminal.cell_width, 1),
                                              std::max(terminal.cell_height, 1));
        chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY);
        c.canvas = chafa_canvas_new(config);
        // The canvas has its own copy of the configuration, so this reference can go.
        chafa_canvas_config_unref(config);
    }
    // When no whole factor fitted, the plain 320x200 frame is handed over and libchafa scales it
    // to the canvas.
    const bool exact = p.scale_x > 0;
    const int width = exact ? p.image_width : frame_width;
    const int height = exact ? p.image_height : frame_height;
    // Cleared on each call, so that what lies beyond the frame is black. `width` is the image's,
    // which can exceed the 320 * sx pixels a row fills.
    c.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    const int sx = exact ? p.scale_x : 1, sy = exact ? p.scale_y : 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(frame_width * sx) * 4);
    for (int y = 0; y < frame_height; ++y) {
        std::uint8_t* o = row.data();
        for (int x = 0; x < frame_width; ++x) {
            const std::uint32_t rgb = colours[memory[y * frame_width + x]];
            // One source pixel is written sx times across; the finished row is then copied sy
            // times down, which spares looking up the colours again.
            for (int i = 0; i < sx; ++i, o += 4) {
                o[0] = static_cast<std::uint8_t>(rgb >> 16);
                o[1] = static_cast<std::uint8_t>(rgb >> 8);
                o[2] = static_cast<std::uint8_t>(rgb);
                o[3] = 0xFF;
            }
        }
        // Source row y fills image rows y * sy to y * sy + sy - 1: with sy = 2, row 1 goes to rows
        // 2 and 3.
        for (int j = 0; j < sy; ++j)
            std::memcpy(&c.rgba[(static_cast<std::size_t>(y * sy + j) * static_cast<std::size_t>(width)) * 4],
                        row.data(), row.size());
    }
    // Opaque black beyond the frame.
    for (std::size_t i = 3; i < c.rgba.size(); i += 4) c.rgba[i] = 0xFF;

    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, c.rgba.data(), width, height, width * 4);
    GString* printed = chafa_canvas_print(c.canvas, c.term_info);
    // Comes before the new image, which this command would otherwise delete too. q=2 keeps the
    // terminal from answering, as an answer would arrive among the typed keys.
    out += "\x1b_Ga=d,d=a,q=2\x1b\\";  // the previous frame's image goes
    move_to(out, p.left, p.top);
    out.append(printed->str, printed->len);
    // TRUE frees the characters along with the GString, so this follows the copy into `out`.
    g_string_free(printed, TRUE);
}

}  // namespace kalvorin::front_ends
