// What a front end that draws pixels shows, as plain pixels: the mode-13h
// display memory through the DAC, the text cells through the 8x16 font, and
// where the picture goes in a window or a page. Nothing here knows a
// library; each front end hands these pixels to its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// --- The picture sizes -------------------------------------------------------------------
inline constexpr int graphics_width = 320;
inline constexpr int graphics_height = 200;
inline constexpr int text_cell_width = 9;  // eight font columns and the ninth
inline constexpr int text_cell_height = 16;
inline constexpr int text_width = emulated::text_columns * text_cell_width;  // 720
inline constexpr int text_height = emulated::text_rows * text_cell_height;   // 400

// The VGA's cursor is an underline on these scan lines of its cell.
inline constexpr int cursor_first_scan_line = 13;
inline constexpr int cursor_last_scan_line = 14;

// The cursor and blinking characters are on for 16 refreshes, then off for 16.
inline constexpr std::int64_t blink_refreshes = 16;
constexpr bool blink_phase_on(std::int64_t refresh) { return (refresh / blink_refreshes) % 2 == 0; }

// The 256 glyphs of the text font (code page 437), generated at build time
// from the console font: one byte a scan line, most significant bit leftmost.
extern const std::uint8_t text_font[256][16];

// --- Colours -------------------------------------------------------------------------------
// A screen colour as 32 bits: 0xFFRRGGBB (opaque; SDL's ARGB8888).
using Rgb32 = std::uint32_t;
using ColourLookup = std::array<Rgb32, 256>;

constexpr Rgb32 rgb32(emulated::DacColour c) {
    return 0xFF000000u | static_cast<Rgb32>(emulated::dac_to_8bit(c.red)) << 16 |
           static_cast<Rgb32>(emulated::dac_to_8bit(c.green)) << 8 | emulated::dac_to_8bit(c.blue);
}

// The 256 DAC entries as screen colours; the DAC's 6-bit values become 8 bits.
ColourLookup build_colour_lookup(const emulated::Palette& dac);

// Turns `count` colour indices into screen colours through the lookup.
void convert_indexed(const std::uint8_t* indices, std::size_t count, const ColourLookup& lookup, Rgb32* out);

// The 320x200 display memory as screen colours, row after row, `pitch` pixels
// from the start of one output row to the next (at least 320).
void convert_graphics(const std::uint8_t* display_memory, const ColourLookup& lookup, Rgb32* out, std::size_t pitch);

// Rows `first` to `end` - 1 of the display memory, the first of them written
// at `out`.
void convert_graphics_rows(const std::uint8_t* display_memory, int first, int end, const ColourLookup& lookup,
                           Rgb32* out, std::size_t pitch);

// The band of rows [first, end) outside which two 320x200 planes are equal
// (first == end == 0 when they are equal throughout).
struct RowBand {
    int first = 0;
    int end = 0;
    bool empty() const { return first >= end; }
};
RowBand changed_rows(const std::uint8_t* before, const std::uint8_t* after);

// --- Text ----------------------------------------------------------------------------------
// One text cell's 9x16 pixels as colour indices 0-15: attribute bits 0-3 are
// the foreground, bits 4-6 the background, bit 7 blinks the character (shown
// only while `blink_on`). The ninth column repeats the eighth for the line
// graphics C0h-DFh and is background otherwise. With `cursor`, scan lines 13
// and 14 are drawn as if every font bit were set (in the foreground colour).
// Writes rows of 9 pixels, `stride` apart.
void render_text_cell(emulated::TextCell cell, bool cursor, bool blink_on, std::uint8_t* out, std::size_t stride);

// What a text screen shows: the cells, and the cursor where it stands (or
// nowhere when it is off the screen).
struct TextView {
    const emulated::TextCell* cells;  // text_columns * text_rows, row after row
    int cursor_column;
    int cursor_row;
    bool blink_on;  // the cursor and blinking characters are showing
};

// The whole 720x400 text screen as colour indices 0-15 (for screenshots).
void render_text_indices(const TextView& view, std::uint8_t* out /* text_width * text_height */);

// The text screen as 32-bit pixels, redrawn cell by cell where it changed.
class TextScreen {
public:
    // The text rows (0-24) whose pixels changed in the last update: [first, end).
    struct Rows {
        int first = 0;
        int end = 0;
        bool empty() const { return first >= end; }
    };

    TextScreen();

    // Brings the pixels up to date with `view`, in the 16 text colours (the
    // default palette's entries 0-15), and says which rows changed.
    Rows update(const TextView& view, const emulated::Palette& colours);

    // Forgets what is drawn: the next update redraws every cell.
    void invalidate() { valid_ = false; }

    const Rgb32* pixels() const { return pixels_.data(); }

    // The view the pixels show now (after the last update).
    TextView shown() const;

private:
    // A cell drawn once in the current colours, copied wherever the same
    // character, attribute and visibility appear again.
    struct DrawnCell {
        std::uint32_t key = 0;  // 0: empty
        std::array<Rgb32, static_cast<std::size_t>(text_cell_width) * text_cell_height> pixels{};
    };
    std::array<Rgb32, static_cast<std::size_t>(text_cell_width) * text_cell_height> cursor_cell_{};
    static constexpr std::size_t drawn_cell_slots = 256;

    // The cell's pixels, rows of 9.
    const Rgb32* drawn(emulated::TextCell cell, bool cursor, bool blink_on, const Rgb32* colours);

    std::array<Rgb32, static_cast<std::size_t>(text_width) * text_height> pixels_{};
    std::array<emulated::TextCell, static_cast<std::size_t>(emulated::text_columns) * emulated::text_rows> cells_{};
    std::array<DrawnCell, drawn_cell_slots> drawn_{};
    int cursor_column_ = -1;
    int cursor_row_ = -1;
    bool blink_on_ = true;
    std::array<Rgb32, 16> colours_{};
    bool valid_ = false;
};

// --- Where the picture goes ------------------------------------------------------------------
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
};

struct PictureLayout {
    PixelRect picture;  // in the window's pixels; the rest is black
    // The whole factors of the nearest-neighbour pass (the source is first
    // enlarged by these), and whether a smooth pass then takes it to the
    // picture's size. Without it the enlarged source is the picture itself.
    int prescale_x = 1;
    int prescale_y = 1;
    bool smooth = false;
};

// Places a source of source_w x source_h pixels in a window of window_w x
// window_h pixels. The picture is 4:3, as on the monitor the modes were made
// for (320x240 or 720x540 in square pixels per whole factor), or with
// `square_pixels` the source's own shape. `integer_scale` makes the picture a
// whole multiple of that size (the largest that fits; when none fits, the
// picture fits the window as without it). The picture is centred, letter-boxed.
// `max_texture` bounds each side of the enlarged source.
PictureLayout layout_picture(int window_w, int window_h, int source_w, int source_h, bool square_pixels,
                             bool integer_scale, int max_texture = 16384);

// The picture's size at whole factor 1: the source, or its 4:3 shape.
PixelRect base_picture(int source_w, int source_h, bool square_pixels);

}  // namespace kalvorin::front_ends
