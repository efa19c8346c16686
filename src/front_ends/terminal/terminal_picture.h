// The mode-13h picture in the terminal: pixels through a graphics protocol
// (sixel, encoded by libsixel: terminal_sixel.h; kitty, by libchafa, or
// through tmux: terminal_kitty.h) or Unicode block symbols in 24-bit, 256 or
// 16 colours (libchafa: terminal_symbols.h).
//
// Pixels are pixel-exact: the 320x200 frame is enlarged by whole factors,
// nearest neighbour, one across and one down, chosen for the 4:3 shape (the
// down factor 1.2 times the across one, rounded), the largest that fits, in
// an image of whole cells, black beyond the frame. libchafa is handed exactly
// the image it encodes, so it resamples nothing. A terminal too small for
// the frame at factor 1 gets it shrunk, nearest neighbour, to what fits.
// Symbols show the 4:3 picture in as many cells as fit, given their shape.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

enum class PictureKind { sixel, kitty, symbols };
enum class SymbolColours { truecolour, indexed_256, indexed_16 };

struct PictureStyle {
    PictureKind kind = PictureKind::symbols;
    SymbolColours colours = SymbolColours::truecolour;
    bool half_blocks_only = false;  // a console font with few block glyphs (the Linux console)
    bool through_tmux = false;      // kitty: through tmux's passthrough, placed by placeholders
    bool synchronized = false;      // each screen written as one synchronized update (mode 2026)
    std::string notice;             // why the picture is not what was asked for ("" when it is)
    std::string colours_reason;     // why the symbols have their colours ("--terminal-mode 256", "COLORTERM=24bit")
};

// The terminal's size in cells, and a cell's size in pixels.
struct TerminalGeometry {
    int columns = 80, rows = 24;
    int cell_width = 10, cell_height = 20;
    bool operator==(const TerminalGeometry&) const = default;
};

// What a terminal may claim and be drawn for: a cell of at most 64x128
// pixels (a claim beyond it is not believed, and the cube is then drawn as
// symbols), a picture of at most 4096x4096 pixels (as the study's view at
// most), and as a terminal's size, at most 65535 cells across and down (a
// window size's 16 bits). Symbols fill at most 512x512 cells of the picture
// (4096 points of libchafa's across and down).
inline constexpr int max_cell_width = 64, max_cell_height = 128;
inline constexpr int max_picture_side = 4096;
inline constexpr int max_terminal_cells = 65535;
inline constexpr int max_symbol_cells = 512;

// Whether a cell of width x height pixels is one a picture is drawn for.
constexpr bool believable_cell(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= max_cell_width && height <= max_cell_height;
}

// The geometry within those bounds: each size clamped to them (at least 1).
TerminalGeometry bounded_geometry(const TerminalGeometry& terminal);

// The geometry of a window of `columns` x `rows` cells (none where either is
// 0) and `width` x `height` pixels (none where they are fewer than its
// cells): its cells' size from its pixels where they make a cell a picture is
// drawn for (believable_cell); the rest as `known`. Where the pixels make
// another cell, `unbelievable` (if given) is set to the line that says so.
TerminalGeometry window_geometry(const TerminalGeometry& known, unsigned columns, unsigned rows, unsigned width,
                                 unsigned height, std::string* unbelievable = nullptr);

// Where the picture goes: its cells, and for pixels the image's size and the
// frame's whole factors within it (0 when the frame is shrunk instead),
// within the terminal (the geometry bounded first) and, for pixels, within
// max_picture_side; for symbols within max_symbol_cells.
struct PicturePlacement {
    int left = 0, top = 0, columns = 0, rows = 0;  // cells
    int image_width = 0, image_height = 0;         // the image's pixels (pixel kinds): whole cells
    int picture_width = 0, picture_height = 0;     // the frame's part of them, from the top left
    int scale_x = 0, scale_y = 0;
};
PicturePlacement place_picture(PictureKind kind, const TerminalGeometry& terminal);

class PictureEncoder {
public:
    PictureEncoder(PictureStyle style, const std::vector<std::string>& environment);
    ~PictureEncoder();
    PictureEncoder(const PictureEncoder&) = delete;
    PictureEncoder& operator=(const PictureEncoder&) = delete;

    // Appends to `out` the frame (320x200 colour indices through `colours`,
    // 0xFFRRGGBB) placed in the terminal: what differs from what the terminal
    // shows of the picture, each part after the cursor's move to it.
    void encode(const std::uint8_t* display_memory, const std::uint32_t* colours, const TerminalGeometry& terminal,
                std::string& out);

    // The terminal was cleared: the next frame is drawn whole.
    void invalidate();

    // With symbols: the cell at `column`, `row` of the screen shows something
    // else now (a mark written over the picture): the next frame writes it
    // again.
    void forget_cell(int column, int row);

    const PictureStyle& style() const { return style_; }

private:
    void encode_kitty(const std::uint8_t* display_memory, const std::uint32_t* colours,
                      const TerminalGeometry& terminal, std::string& out);

    struct Chafa;
    PictureStyle style_;
    std::unique_ptr<Chafa> chafa_;
};

}  // namespace kalvorin::front_ends
