#include "front_ends/terminal/terminal_picture.h"

#include <chafa.h>
#include <sixel/sixel.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;

// The down factor for an across factor: 1.2 times it, rounded (so that 320 x
// 200 pixels keep the 4:3 shape as nearly as whole factors can).
int down_factor(int across) { return std::max(1, (12 * across + 5) / 10); }

void move_to(std::string& out, int column, int row) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

PicturePlacement place_picture(PictureKind kind, const TerminalGeometry& t) {
    PicturePlacement p;
    const int columns = std::max(t.columns, 1);
    const int cell_w = std::max(t.cell_width, 1), cell_h = std::max(t.cell_height, 1);
    if (kind == PictureKind::symbols) {
        // The 4:3 picture in whole cells.
        const int rows = std::max(t.rows, 1);
        p.rows = std::clamp(columns * cell_w * 3 / (4 * cell_h), 1, rows);
        p.columns = std::clamp((p.rows * cell_h * 4 + 3 * cell_w / 2) / (3 * cell_w), 1, columns);
        p.left = (columns - p.columns) / 2;
        p.top = (rows - p.rows) / 2;
        return p;
    }
    // Pixels stay clear of the last row: an image that reached it would
    // scroll the screen.
    const int rows = std::max(t.rows - 1, 1);
    for (int across = 16; across >= 1; --across) {
        const int width = frame_width * across, height = frame_height * down_factor(across);
        const int need_columns = (width + cell_w - 1) / cell_w;
        const int need_rows = (height + cell_h - 1) / cell_h;
        if (need_columns > columns || need_rows > rows) continue;
        p.scale_x = across;
        p.scale_y = down_factor(across);
        p.columns = need_columns;
        p.rows = need_rows;
        p.picture_width = width;
        p.picture_height = height;
        break;
    }
    if (p.scale_x == 0) {
        // Smaller than the frame: the 4:3 picture shrunk into what fits.
        const int width = std::min(columns * cell_w, rows * cell_h * 4 / 3);
        p.columns = std::max(width / cell_w, 1);
        p.rows = std::max(width * 3 / 4 / cell_h, 1);
        p.picture_width = p.columns * cell_w;
        p.picture_height = p.rows * cell_h;
    }
    p.image_width = p.columns * cell_w;
    p.image_height = p.rows * cell_h;
    p.left = (columns - p.columns) / 2;
    p.top = (rows - p.rows) / 2;
    return p;
}

namespace {

// The environment as libchafa takes it: pointers into `environment`, then null.
std::vector<gchar*> environment_pointers(const std::vector<std::string>& environment) {
    std::vector<gchar*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<gchar*>(entry.c_str()));
    envp.push_back(nullptr);
    return envp;
}

}  // namespace

SymbolColours symbol_colours_for(const std::vector<std::string>& environment) {
    std::vector<gchar*> envp = environment_pointers(environment);
    ChafaTermInfo* info = chafa_term_db_detect(chafa_term_db_get_default(), envp.data());
    const SymbolColours colours =
        chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_DIRECT) ? SymbolColours::truecolour
        : chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_SET_COLOR_FG_256)  ? SymbolColours::indexed_256
                                                                           : SymbolColours::indexed_16;
    chafa_term_info_unref(info);
    return colours;
}

struct PictureEncoder::Chafa {
    ChafaTermInfo* term_info = nullptr;
    ChafaCanvas* canvas = nullptr;
    TerminalGeometry geometry{};
    PicturePlacement placement{};
    std::vector<std::uint8_t> rgba;

    // Sixel: libsixel, with the frame's own colours as its colour registers.
    sixel_output_t* sixel_output = nullptr;
    std::string* sixel_target = nullptr;
    std::vector<std::uint8_t> indices;

    ~Chafa() {
        if (canvas != nullptr) chafa_canvas_unref(canvas);
        if (term_info != nullptr) chafa_term_info_unref(term_info);
        if (sixel_output != nullptr) sixel_output_unref(sixel_output);
    }
};

namespace {

// libsixel's output: appended to the string the encoder points it at.
int append_sixel(char* data, int size, void* target) {
    (*static_cast<std::string**>(target))->append(data, static_cast<std::size_t>(size));
    return size;
}

}  // namespace

// The frame as a sixel image, pixel-exact: mode 13h's colours are indices, and
// so are sixel's, so each DAC colour the frame uses becomes one colour
// register and no colour is quantised (libchafa's sixel encoder would choose
// its own palette from a sample of the pixels, and merges colours that few
// pixels have). The image is the frame enlarged by whole factors, black beyond it.
void PictureEncoder::encode_sixel(const std::uint8_t* memory, const std::uint32_t* colours, std::string& out) {
    Chafa& c = *chafa_;
    const PicturePlacement& p = c.placement;
    // The colours the frame uses, numbered in order of their DAC index; black
    // after them for the rest of the image.
    std::array<int, 256> register_of{};
    register_of.fill(-1);
    std::array<std::uint8_t, 257 * 3> palette{};
    int registers = 0;
    for (int i = 0; i < frame_width * frame_height; ++i) register_of[memory[i]] = 0;
    for (int index = 0; index < 256; ++index) {
        if (register_of[static_cast<std::size_t>(index)] < 0) continue;
        register_of[static_cast<std::size_t>(index)] = registers;
        const std::uint32_t rgb = colours[index];
        palette[static_cast<std::size_t>(registers) * 3] = static_cast<std::uint8_t>(rgb >> 16);
        palette[static_cast<std::size_t>(registers) * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
        palette[static_cast<std::size_t>(registers) * 3 + 2] = static_cast<std::uint8_t>(rgb);
        ++registers;
    }
    const bool margin = p.image_width > p.picture_width || p.image_height > p.picture_height;
    int black = registers;  // palette[] is zero there
    if (margin && registers == 256) {
        // All 256 registers taken: the margin takes the darkest of them.
        int best = 1 << 30;
        for (int r = 0; r < 256; ++r) {
            const int sum = palette[static_cast<std::size_t>(r) * 3] + palette[static_cast<std::size_t>(r) * 3 + 1] +
                            palette[static_cast<std::size_t>(r) * 3 + 2];
            if (sum < best) {
                best = sum;
                black = r;
            }
        }
    } else if (margin) {
        ++registers;
    }
    // Nearest neighbour: whole factors when the frame fits, else shrunk.
    const auto width = static_cast<std::size_t>(p.image_width);
    c.indices.assign(width * static_cast<std::size_t>(p.image_height), static_cast<std::uint8_t>(black));
    std::vector<int> source_x(static_cast<std::size_t>(p.picture_width));
    for (int x = 0; x < p.picture_width; ++x) source_x[static_cast<std::size_t>(x)] = x * frame_width / p.picture_width;
    int previous_source_y = -1;
    for (int y = 0; y < p.picture_height; ++y) {
        const int source_y = y * frame_height / p.picture_height;
        std::uint8_t* row = &c.indices[static_cast<std::size_t>(y) * width];
        if (source_y == previous_source_y) {
            std::memcpy(row, row - width, static_cast<std::size_t>(p.picture_width));
            continue;
        }
        previous_source_y = source_y;
        const std::uint8_t* source = memory + source_y * frame_width;
        for (int x = 0; x < p.picture_width; ++x)
            row[x] = static_cast<std::uint8_t>(register_of[source[source_x[static_cast<std::size_t>(x)]]]);
    }
    if (c.sixel_output == nullptr) {
        sixel_output_new(&c.sixel_output, append_sixel, &c.sixel_target, nullptr);
        sixel_output_set_encode_policy(c.sixel_output, SIXEL_ENCODEPOLICY_FAST);
    }
    sixel_dither_t* dither = nullptr;
    if (c.sixel_output == nullptr || SIXEL_FAILED(sixel_dither_new(&dither, registers, nullptr))) return;
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    std::string image;
    c.sixel_target = &image;
    sixel_encode(c.indices.data(), p.image_width, p.image_height, 1, dither, c.sixel_output);
    sixel_dither_unref(dither);
    out += image;
}

PictureEncoder::PictureEncoder(PictureStyle style, const std::vector<std::string>& environment)
    : style_(style), chafa_(std::make_unique<Chafa>()) {
    // The terminal's own sequences as libchafa knows them for its TERM, and
    // for what it does not know (the kind was chosen for it), the common ones.
    std::vector<gchar*> envp = environment_pointers(environment);
    ChafaTermDb* db = chafa_term_db_get_default();
    chafa_->term_info = chafa_term_db_detect(db, envp.data());
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(chafa_->term_info, fallback);
    chafa_term_info_unref(fallback);
}

PictureEncoder::~PictureEncoder() = default;

void PictureEncoder::encode(const std::uint8_t* memory, const std::uint32_t* colours, const TerminalGeometry& terminal,
                            std::string& out) {
    Chafa& c = *chafa_;
    if (style_.kind == PictureKind::sixel) {
        if (!(terminal == c.geometry) || c.placement.columns == 0) {
            c.geometry = terminal;
            c.placement = place_picture(style_.kind, terminal);
        }
        move_to(out, c.placement.left, c.placement.top);
        encode_sixel(memory, colours, out);
        return;
    }
    if (c.canvas == nullptr || !(terminal == c.geometry)) {
        if (c.canvas != nullptr) chafa_canvas_unref(c.canvas);
        c.geometry = terminal;
        c.placement = place_picture(style_.kind, terminal);
        // libchafa's worker threads: one for every 3000 cells. A thread
        // more than the work needs costs more in waking it than it saves
        // (at 80x25, one thread takes half the processor time of fifteen and
        // keeps up as well).
        const int cells = c.placement.columns * c.placement.rows;
        const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
        const int threads = std::clamp((cells + 2999) / 3000, 1, cores);
        chafa_set_n_threads(threads);
        ChafaCanvasConfig* config = chafa_canvas_config_new();
        chafa_canvas_config_set_geometry(config, c.placement.columns, c.placement.rows);
        chafa_canvas_config_set_cell_geometry(config, std::max(terminal.cell_width, 1),
                                              std::max(terminal.cell_height, 1));
        chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
        // Runs of one attribute written once; no repeat sequences, which not
        // every terminal knows.
        chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
        switch (style_.kind) {
        case PictureKind::sixel: break;  // libsixel's, above
        case PictureKind::kitty: chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_KITTY); break;
        case PictureKind::symbols: {
            chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
            chafa_canvas_config_set_canvas_mode(
                config, style_.colours == SymbolColours::truecolour    ? CHAFA_CANVAS_MODE_TRUECOLOR
                        : style_.colours == SymbolColours::indexed_256 ? CHAFA_CANVAS_MODE_INDEXED_240
                                                                       : CHAFA_CANVAS_MODE_INDEXED_16);
            ChafaSymbolMap* symbols = chafa_symbol_map_new();
            const int tags = style_.half_blocks_only
                                 ? CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID
                                 : CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID;
            chafa_symbol_map_add_by_tags(symbols, static_cast<ChafaSymbolTags>(tags));
            chafa_canvas_config_set_symbol_map(config, symbols);
            chafa_symbol_map_unref(symbols);
            chafa_canvas_config_set_work_factor(config, 0.2f);
            break;
        }
        }
        c.canvas = chafa_canvas_new(config);
        chafa_canvas_config_unref(config);
    }
    const PicturePlacement& p = c.placement;

    // The frame as RGBA: for kitty's exact pixels enlarged into an image of
    // the canvas's own size (black beyond the frame, in the last cells), else as it is.
    const bool exact = style_.kind == PictureKind::kitty && p.scale_x > 0;
    const int width = exact ? p.image_width : frame_width;
    const int height = exact ? p.image_height : frame_height;
    c.rgba.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    const int sx = exact ? p.scale_x : 1, sy = exact ? p.scale_y : 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(frame_width * sx) * 4);
    for (int y = 0; y < frame_height; ++y) {
        std::uint8_t* o = row.data();
        for (int x = 0; x < frame_width; ++x) {
            const std::uint32_t rgb = colours[memory[y * frame_width + x]];
            for (int i = 0; i < sx; ++i, o += 4) {
                o[0] = static_cast<std::uint8_t>(rgb >> 16);
                o[1] = static_cast<std::uint8_t>(rgb >> 8);
                o[2] = static_cast<std::uint8_t>(rgb);
                o[3] = 0xFF;
            }
        }
        for (int j = 0; j < sy; ++j)
            std::memcpy(&c.rgba[(static_cast<std::size_t>(y * sy + j) * static_cast<std::size_t>(width)) * 4],
                        row.data(), row.size());
    }
    // Opaque black beyond the frame.
    for (std::size_t i = 3; i < c.rgba.size(); i += 4) c.rgba[i] = 0xFF;

    chafa_canvas_draw_all_pixels(c.canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, c.rgba.data(), width, height, width * 4);
    GString* printed = chafa_canvas_print(c.canvas, c.term_info);
    const std::string_view text(printed->str, printed->len);
    if (style_.kind == PictureKind::symbols) {
        // One line of cells after another, each placed where it goes.
        std::size_t start = 0;
        for (int r = 0; r < p.rows && start <= text.size(); ++r) {
            std::size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            move_to(out, p.left, p.top + r);
            out.append(text.substr(start, end - start));
            start = end + 1;
        }
        out += "\x1b[0m";
    } else {
        out += "\x1b_Ga=d,d=a,q=2\x1b\\";  // the previous frame's image goes
        move_to(out, p.left, p.top);
        out.append(text);
    }
    g_string_free(printed, TRUE);
}

}  // namespace kalvorin::front_ends
