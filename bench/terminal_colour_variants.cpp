// For the performance notes' table of the colours in 256 and 16: the
// symbols a terminal of 80x25 cells of 16x32 pixels would show for frames of
// a headless run, as libchafa's own canvas draws them with one of its options
// or as the front end's encoder draws them, written as tmux's captures
// (capture-pane -p -e) of the picture's 67x25 cells, for terminal_check faces.
//
//   terminal_colour_variants FRAME_DIR VARIANT 256|16 FIRST LAST STEP OUT_DIR
//
// VARIANT is "encoder", or libchafa's canvas with the options its name holds
// (joined by '-'): din99d (else RGB), ordered or diffusion (dithering, else
// none), nopre (no preprocessing), median (the colour extractor), stipple
// (the shade symbols too), fgonly (foreground colours only), fill (the shade
// symbols as the fill symbols, for cells of one colour). Writes OUT_DIR/capture-NNNNN.txt for frames FIRST,
// FIRST + STEP, ... up to LAST.
#include <chafa.h>
#include <png.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "front_ends/terminal/terminal_picture.h"

namespace {

using namespace kalvorin::front_ends;

constexpr int columns = 67, rows = 25;

bool read_frame(const std::string& path, std::vector<std::uint32_t>& pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0 || image.width != 320 ||
        image.height != 200)
        return false;
    pixels.resize(64000);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(rgb[i * 3]) << 16 |
                    static_cast<std::uint32_t>(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
    return true;
}

// What a terminal shows of `stream` (the cursor's moves, SGR, characters, new
// lines) in the picture's cells from `left`, `top`, as a capture: each cell's
// SGR, then its character.
std::string capture_of(const std::string& stream, int left, int top) {
    std::vector<std::vector<std::pair<std::string, std::string>>> cells(
        rows, std::vector<std::pair<std::string, std::string>>(columns, {"", " "}));
    int row = 0, column = 0;
    std::string sgr;
    for (std::size_t i = 0; i < stream.size();) {
        if (stream[i] == '\x1b' && i + 1 < stream.size() && stream[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < stream.size() && ((stream[j] >= '0' && stream[j] <= '9') || stream[j] == ';')) ++j;
            const std::string parameters = stream.substr(i + 2, j - i - 2);
            if (j < stream.size() && stream[j] == 'H') {
                row = std::atoi(parameters.c_str()) - 1 - top;
                column = std::atoi(parameters.c_str() + parameters.find(';') + 1) - 1 - left;
            } else if (j < stream.size() && stream[j] == 'm') {
                sgr += "\x1b[" + parameters + "m";
            }
            i = j + 1;
            continue;
        }
        if (stream[i] == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        const auto c = static_cast<unsigned char>(stream[i]);
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (row >= 0 && row < rows && column >= 0 && column < columns)
            cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = {sgr, stream.substr(i, length)};
        ++column;
        i += length;
    }
    std::string out;
    for (const auto& line : cells) {
        for (const auto& [attributes, text] : line) out += "\x1b[0m" + attributes + text;
        out += '\n';
    }
    return out;
}

// The frame through the encoder: its colours as a palette of their own.
std::string through_encoder(const std::vector<std::uint32_t>& pixels, SymbolColours colours) {
    std::map<std::uint32_t, int> index{{0xFF000000u, 0}};
    std::array<std::uint32_t, 256> lookup{};
    lookup[0] = 0xFF000000u;
    std::vector<std::uint8_t> memory(64000);
    for (std::size_t i = 0; i < memory.size(); ++i) {
        auto [at, added] = index.emplace(pixels[i], static_cast<int>(index.size()));
        if (added) lookup[static_cast<std::size_t>(at->second)] = pixels[i];
        memory[i] = static_cast<std::uint8_t>(at->second);
    }
    PictureStyle style;
    style.kind = PictureKind::symbols;
    style.colours = colours;
    PictureEncoder encoder(style, {"TERM=xterm-256color"});
    std::string out;
    encoder.encode(memory.data(), lookup.data(), TerminalGeometry{80, 25, 16, 32}, out);
    return capture_of(out, 6, 0);
}

// The frame through libchafa's canvas, as the encoder drew it before, with
// the options `variant` names.
std::string through_chafa(const std::vector<std::uint32_t>& pixels, SymbolColours colours, const std::string& variant) {
    auto has = [&](const char* option) { return variant.find(option) != std::string::npos; };
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, 16, 32);
    chafa_canvas_config_set_canvas_mode(
        config, colours == SymbolColours::indexed_256 ? CHAFA_CANVAS_MODE_INDEXED_240 : CHAFA_CANVAS_MODE_INDEXED_16);
    chafa_canvas_config_set_optimizations(config, CHAFA_OPTIMIZATION_REUSE_ATTRIBUTES);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE | CHAFA_SYMBOL_TAG_SOLID |
                                              (has("stipple") ? CHAFA_SYMBOL_TAG_STIPPLE : 0)));
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    chafa_canvas_config_set_work_factor(config, 0.2f);
    chafa_canvas_config_set_color_space(config, has("din99d") ? CHAFA_COLOR_SPACE_DIN99D : CHAFA_COLOR_SPACE_RGB);
    chafa_canvas_config_set_dither_mode(config, has("ordered")     ? CHAFA_DITHER_MODE_ORDERED
                                                : has("diffusion") ? CHAFA_DITHER_MODE_DIFFUSION
                                                                   : CHAFA_DITHER_MODE_NONE);
    chafa_canvas_config_set_preprocessing_enabled(config, has("nopre") ? FALSE : TRUE);
    if (has("median")) chafa_canvas_config_set_color_extractor(config, CHAFA_COLOR_EXTRACTOR_MEDIAN);
    if (has("fgonly")) chafa_canvas_config_set_fg_only_enabled(config, TRUE);
    if (has("fill")) {
        ChafaSymbolMap* fill = chafa_symbol_map_new();
        chafa_symbol_map_add_by_tags(fill, CHAFA_SYMBOL_TAG_STIPPLE);
        chafa_canvas_config_set_fill_symbol_map(config, fill);
        chafa_symbol_map_unref(fill);
    }
    ChafaCanvas* canvas = chafa_canvas_new(config);
    std::vector<std::uint8_t> rgba(64000 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(pixels[i]);
        rgba[i * 4 + 3] = 0xFF;
    }
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), 320, 200, 320 * 4);
    ChafaTermInfo* info = chafa_term_db_get_fallback_info(chafa_term_db_get_default());
    GString* printed = chafa_canvas_print(canvas, info);
    std::string out = capture_of(std::string(printed->str, printed->len), 0, 0);
    g_string_free(printed, TRUE);
    chafa_term_info_unref(info);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: terminal_colour_variants FRAME_DIR VARIANT 256|16 FIRST LAST STEP OUT_DIR\n");
        return 2;
    }
    const std::string frames = argv[1], variant = argv[2], out_dir = argv[7];
    const SymbolColours colours =
        std::string(argv[3]) == "256" ? SymbolColours::indexed_256 : SymbolColours::indexed_16;
    const int last = std::atoi(argv[5]), step = std::max(1, std::atoi(argv[6]));
    std::vector<std::uint32_t> pixels;
    for (int frame = std::atoi(argv[4]); frame <= last; frame += step) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%05d.png", frame);
        if (!read_frame(frames + name, pixels)) {
            std::fprintf(stderr, "terminal_colour_variants: cannot read %s%s\n", frames.c_str(), name);
            return 2;
        }
        std::snprintf(name, sizeof name, "/capture-%05d.txt", frame);
        std::ofstream(out_dir + name, std::ios::binary)
            << (variant == "encoder" ? through_encoder(pixels, colours) : through_chafa(pixels, colours, variant));
    }
    return 0;
}
