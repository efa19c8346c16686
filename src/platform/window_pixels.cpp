/*
 * Turns palette-indexed graphics memory and text cells into pixels, and works out where the
 * picture lies in a window. Graphics rows pass through convert_indexed with a ColourLookup built
 * beforehand from the DAC, and changed_rows narrows the work to the band that differs between two
 * pictures. Text passes through draw_cell, which writes either colour numbers or Rgb32 values.
 * TextScreen keeps the cells, cursor, blink phase and colours it last drew, and update redraws by
 * comparing against them. The layout code is arithmetic only and touches no pixels.
 */
#include "platform/window_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kalvorin::platform {

// The lookup is a snapshot, so it has to be built again after the DAC changes.
ColourLookup build_colour_lookup(const Palette& dac) {
    ColourLookup lookup{};
    for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = rgb32(dac[i]);
    return lookup;
}

void convert_indexed(const std::uint8_t* indices, std::size_t count, const ColourLookup& lookup, Rgb32* out) {
    const Rgb32* table = lookup.data();
    // Eight at a time: one load of the indices, eight independent lookups.
    if constexpr (std::endian::native == std::endian::little) {
        for (std::size_t blocks = count / 8; blocks != 0; --blocks) {
            std::uint64_t eight;
            // Copying the bytes lets indices start at any alignment.
            std::memcpy(&eight, indices, sizeof eight);
            // Byte k in memory is bits 8k to 8k + 7 only in little-endian order; other machines
            // leave the whole count to the last loop.
            for (int k = 0; k < 8; ++k) out[k] = table[(eight >> (8 * k)) & 0xFF];
            indices += 8;
            out += 8;
        }
        // A count of 20 is two blocks and 4 indices left over for the loop below.
        count %= 8;
    }
    for (; count != 0; --count) *out++ = table[*indices++];
}

void convert_graphics(const std::uint8_t* display_memory, const ColourLookup& lookup, Rgb32* out,
                      std::size_t pitch) {
    constexpr auto width = static_cast<std::size_t>(graphics_width);
    // Without a gap between output rows the picture is one continuous run. The pitch counts
    // pixels, not bytes.
    if (pitch == width) {
        convert_indexed(display_memory, width * graphics_height, lookup, out);
        return;
    }
    for (std::size_t row = 0; row < static_cast<std::size_t>(graphics_height); ++row)
        convert_indexed(display_memory + row * width, width, lookup, out + row * pitch);
}

// Unlike in convert_graphics, out receives the first converted row, not row 0 of the picture.
void convert_graphics_rows(const std::uint8_t* display_memory, int first, int end, const ColourLookup& lookup,
                           Rgb32* out, std::size_t pitch) {
    first = std::clamp(first, 0, graphics_height);
    // Clamping to first makes a reversed band empty: 150 to 100 becomes 150 to 150.
    end = std::clamp(end, first, graphics_height);
    constexpr auto width = static_cast<std::size_t>(graphics_width);
    for (auto row = static_cast<std::size_t>(first); row < static_cast<std::size_t>(end); ++row, out += pitch)
        convert_indexed(display_memory + row * width, width, lookup, out);
}

RowBand changed_rows(const std::uint8_t* before, const std::uint8_t* after) {
    constexpr auto width = static_cast<std::size_t>(graphics_width);
    const auto same = [&](int row) {
        const std::size_t offset = static_cast<std::size_t>(row) * width;
        return std::memcmp(before + offset, after + offset, width) == 0;
    };
    int first = 0;
    while (first < graphics_height && same(first)) ++first;
    // Equal pictures must leave here, since the backward scan below has no bound of its own: it
    // relies on row first differing to stop.
    if (first == graphics_height) return {};
    int end = graphics_height;
    while (same(end - 1)) --end;
    return {first, end};
}

// --- Text ------------------------------------------------------------------------------------

namespace {

// The line-graphics characters, whose ninth column repeats the eighth so
// that their lines join from cell to cell.
constexpr bool line_graphics(std::uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

template <typename Pixel>
void draw_cell(TextCell cell, bool cursor, bool blink_on, const Pixel* colours, Pixel* out, std::size_t stride) {
    // Attribute bits 0 to 3 pick the foreground, bits 4 to 6 the background, and bit 7 makes the
    // glyph blink: 0x9F is colour 15 on colour 1, blinking.
    const Pixel background = colours[(cell.attribute >> 4) & 0x07];
    const Pixel foreground = colours[cell.attribute & 0x0F];
    const bool glyph_shown = blink_on || (cell.attribute & 0x80) == 0;
    const std::uint8_t* glyph = text_font[cell.character];
    for (int line = 0; line < text_cell_height; ++line) {
        unsigned bits = glyph_shown ? glyph[line] : 0u;
        // This comes after the blink test, so the cursor still shows over a glyph that is blinked
        // off.
        if (cursor && line >= cursor_first_scan_line && line <= cursor_last_scan_line) bits = 0xFF;
        // Nine columns: the font's eight, then the ninth.
        bits <<= 1;
        if (line_graphics(cell.character) && (bits & 0x02) != 0) bits |= 0x01;
        Pixel* row = out + static_cast<std::size_t>(line) * stride;
        for (int column = 0; column < text_cell_width; ++column)
            row[column] = (bits >> (text_cell_width - 1 - column)) & 1u ? foreground : background;
    }
}

bool cursor_on_screen(const TextView& view) {
    return view.cursor_column >= 0 && view.cursor_column < text_columns && view.cursor_row >= 0 &&
           view.cursor_row < text_rows;
}

// The cursor follows the same blink phase as the text, and one outside the screen matches no cell.
bool cursor_at(const TextView& view, int column, int row) {
    return view.blink_on && view.cursor_column == column && view.cursor_row == row;
}

std::size_t cell_offset(int column, int row) {
    return static_cast<std::size_t>(row) * text_cell_height * text_width +
           static_cast<std::size_t>(column) * text_cell_width;
}

}  // namespace

void render_text_cell(TextCell cell, bool cursor, bool blink_on, std::uint8_t* out, std::size_t stride) {
    // Each entry equals its position, so draw_cell writes colour numbers instead of colours.
    static constexpr std::uint8_t indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    draw_cell(cell, cursor, blink_on, indices, out, stride);
}

void render_text_indices(const TextView& view, std::uint8_t* out) {
    for (int row = 0; row < text_rows; ++row)
        for (int column = 0; column < text_columns; ++column)
            render_text_cell(view.cells[row * text_columns + column], cursor_at(view, column, row), view.blink_on,
                             out + cell_offset(column, row), text_width);
}

TextScreen::TextScreen() { cells_.fill(TextCell{0, 0}); }

TextScreen::Rows TextScreen::update(const TextView& view, const Palette& colours) {
    // Only the first 16 colours can appear in text, so a change to a later DAC entry causes no
    // redraw.
    std::array<Rgb32, 16> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = rgb32(colours[i]);
    // An off-screen cursor is kept as -1, -1, so moving it about out there redraws nothing.
    const int cursor_column = cursor_on_screen(view) ? view.cursor_column : -1;
    const int cursor_row = cursor_on_screen(view) ? view.cursor_row : -1;

    // Everything is redrawn when nothing valid is drawn or the colours
    // changed; otherwise the cells that differ, the cells the cursor leaves
    // and enters, and every blinking cell when the blink phase turns.
    const bool all = !valid_ || rgb != colours_;
    const bool blink_turned = view.blink_on != blink_on_;
    // Starts inverted so that min and max work from the first cell drawn: drawing in rows 3 and 7
    // gives 3 to 8, end excluded.
    Rows rows{text_rows, 0};
    for (int row = 0; row < text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) {
            const auto index = static_cast<std::size_t>(row * text_columns + column);
            const TextCell cell = view.cells[index];
            const bool cursor_now = view.blink_on && column == cursor_column && row == cursor_row;
            // Uses the old blink phase with the old position, so a phase turn alone also redraws
            // the cursor's cell.
            const bool cursor_before = blink_on_ && column == cursor_column_ && row == cursor_row_;
            const bool redraw = all || cell.character != cells_[index].character ||
                                cell.attribute != cells_[index].attribute || cursor_now != cursor_before ||
                                (blink_turned && (cell.attribute & 0x80) != 0);
            if (!redraw) continue;
            cells_[index] = cell;
            draw_cell(cell, cursor_now, view.blink_on, rgb.data(), pixels_.data() + cell_offset(column, row),
                      text_width);
            rows.first = std::min(rows.first, row);
            rows.end = std::max(rows.end, row + 1);
        }
    }
    // Saved only after the loop, because every cell is compared with the previous state.
    cursor_column_ = cursor_column;
    cursor_row_ = cursor_row;
    blink_on_ = view.blink_on;
    colours_ = rgb;
    valid_ = true;
    if (rows.empty()) rows = Rows{};
    return rows;
}

// The view refers to cells_ itself, so a later update changes what it shows, and it must not
// outlive this object.
TextView TextScreen::shown() const { return TextView{cells_.data(), cursor_column_, cursor_row_, blink_on_}; }

// --- Layout ------------------------------------------------------------------------------------

PixelRect base_picture(int source_w, int source_h, bool square_pixels) {
    // Otherwise the height comes from the width alone, for a 4:3 shape: 320 by 200 becomes 320 by
    // 240.
    if (square_pixels) return PixelRect{0, 0, source_w, source_h};
    return PixelRect{0, 0, source_w, source_w * 3 / 4};
}

PictureLayout layout_picture(int window_w, int window_h, int source_w, int source_h, bool square_pixels,
                             bool integer_scale, int max_texture) {
    PictureLayout layout;
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    const PixelRect base = base_picture(source_w, source_h, square_pixels);

    int w = 0, h = 0;
    // A 1000 by 800 window over a 320 by 240 base gives 3, so 960 by 720. A window smaller than
    // the base gives 0 and falls through to the fitted sizes.
    const int factor = std::min(window_w / base.w, window_h / base.h);
    if (integer_scale && factor >= 1) {
        w = factor * base.w;
        h = factor * base.h;
    } else if (static_cast<std::int64_t>(window_w) * base.h <= static_cast<std::int64_t>(window_h) * base.w) {
        // As wide as the window.
        w = window_w;
        // Adding half the divisor rounds to nearest: width 1001 on a 320 by 240 base is 750.75,
        // giving 751. The products are 64-bit so that they don't overflow int.
        h = static_cast<int>((static_cast<std::int64_t>(window_w) * base.h * 2 + base.w) / (2 * base.w));
    } else {
        // As tall as the window.
        h = window_h;
        w = static_cast<int>((static_cast<std::int64_t>(window_h) * base.w * 2 + base.h) / (2 * base.h));
    }
    // Rounding can bring a side to 0 in a very narrow window, hence the lower bound of 1.
    w = std::clamp(w, 1, window_w);
    h = std::clamp(h, 1, window_h);
    layout.picture = PixelRect{(window_w - w) / 2, (window_h - h) / 2, w, h};

    // The nearest-neighbour pass enlarges by the smallest whole factors that
    // reach the picture's size, so that the smooth pass only ever shrinks a
    // little (and keeps the pixels' edges crisp).
    layout.prescale_x = std::clamp((w + source_w - 1) / source_w, 1, std::max(1, max_texture / source_w));
    layout.prescale_y = std::clamp((h + source_h - 1) / source_h, 1, std::max(1, max_texture / source_h));
    // For 320 by 200 shown at 960 by 720 the factors are 3 and 4; the width is exact, but 800 rows
    // must shrink to 720, so smoothing is on.
    layout.smooth = w != source_w * layout.prescale_x || h != source_h * layout.prescale_y;
    return layout;
}

}  // namespace kalvorin::platform
