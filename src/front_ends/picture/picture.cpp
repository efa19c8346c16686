#include "front_ends/picture/picture.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

ColourLookup build_colour_lookup(const Palette& dac) {
    ColourLookup lookup{};
    for (std::size_t i = 0; i < lookup.size(); ++i) lookup[i] = rgb32(dac[i]);
    return lookup;
}

namespace {

// Sixteen indices in two 64-bit words: index k of a word is its byte k in
// memory order.
struct SixteenIndices {
    std::uint64_t low, high;
};

SixteenIndices load_sixteen(const std::uint8_t* indices) {
    SixteenIndices sixteen;
    std::memcpy(&sixteen.low, indices, sizeof sixteen.low);
    std::memcpy(&sixteen.high, indices + 8, sizeof sixteen.high);
    return sixteen;
}

constexpr unsigned index_at(std::uint64_t word, int k) {
    const int shift = std::endian::native == std::endian::little ? 8 * k : 56 - 8 * k;
    return static_cast<unsigned>(word >> shift) & 0xFFu;
}

// Four screen colours in one 16-byte value: built in a vector register from
// four lookups and stored with one move (SSE2 on x86-64, NEON on ARM), where
// four separate stores of 4 bytes would take four store slots.
using FourPixels = Rgb32 __attribute__((vector_size(16)));

// Four lookups: indices first to first + 3 of `word`.
FourPixels convert_four(std::uint64_t word, int first, const Rgb32* table) {
    return FourPixels{table[index_at(word, first)], table[index_at(word, first + 1)], table[index_at(word, first + 2)],
                      table[index_at(word, first + 3)]};
}

}  // namespace

void convert_indexed(const std::uint8_t* indices, std::size_t count, const ColourLookup& lookup, Rgb32* out) {
    const Rgb32* const table = lookup.data();
    // Sixteen at a time. The pictures are mostly runs of one colour (the
    // black around the cube, its faces): sixteen equal indices are one
    // lookup stored sixteen times; any others take a lookup each.
    for (; count >= 16; count -= 16, indices += 16, out += 16) {
        const SixteenIndices sixteen = load_sixteen(indices);
        const std::uint64_t run = (sixteen.low & 0xFFu) * 0x0101010101010101u;
        if (sixteen.low == run && sixteen.high == run) {
            std::fill_n(out, 16, table[sixteen.low & 0xFFu]);
        } else {
            const FourPixels quarters[4] = {convert_four(sixteen.low, 0, table), convert_four(sixteen.low, 4, table),
                                            convert_four(sixteen.high, 0, table), convert_four(sixteen.high, 4, table)};
            std::memcpy(out, quarters, sizeof quarters);
        }
    }
    for (; count != 0; --count) *out++ = table[*indices++];
}

void convert_graphics(const std::uint8_t* display_memory, const ColourLookup& lookup, Rgb32* out, std::size_t pitch) {
    convert_graphics_rows(display_memory, 0, graphics_height, lookup, out, pitch);
}

void convert_graphics_rows(const std::uint8_t* display_memory, int first, int end, const ColourLookup& lookup,
                           Rgb32* out, std::size_t pitch) {
    first = std::clamp(first, 0, graphics_height);
    end = std::clamp(end, first, graphics_height);
    constexpr auto width = static_cast<std::size_t>(graphics_width);
    const std::uint8_t* from = display_memory + static_cast<std::size_t>(first) * width;
    const auto rows = static_cast<std::size_t>(end - first);
    if (pitch == width) {
        // The rows follow each other in the output too: one run through them.
        convert_indexed(from, rows * width, lookup, out);
        return;
    }
    for (std::size_t row = 0; row < rows; ++row) convert_indexed(from + row * width, width, lookup, out + row * pitch);
}

RowBand changed_rows(const std::uint8_t* before, const std::uint8_t* after) {
    constexpr auto width = static_cast<std::size_t>(graphics_width);
    const auto same = [&](int row) {
        const std::size_t offset = static_cast<std::size_t>(row) * width;
        return std::memcmp(before + offset, after + offset, width) == 0;
    };
    int first = 0;
    while (first < graphics_height && same(first)) ++first;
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

// A cell's sixteen scan lines of nine columns, the leftmost in bit 8: the
// font's eight (none while a blinking character is off, all on the cursor's
// lines), then the ninth.
using CellLines = std::array<std::uint16_t, text_cell_height>;

CellLines cell_lines(TextCell cell, bool cursor, bool blink_on) {
    CellLines lines{};
    if (blink_on || (cell.attribute & 0x80) == 0)
        std::copy_n(text_font[cell.character], text_cell_height, lines.begin());
    if (cursor) std::fill(lines.begin() + cursor_first_scan_line, lines.begin() + cursor_last_scan_line + 1, 0xFF);
    const unsigned ninth = line_graphics(cell.character) ? 1u : 0u;
    for (std::uint16_t& bits : lines) bits = static_cast<std::uint16_t>(bits << 1 | (bits & ninth));
    return lines;
}

std::uint8_t background_of(TextCell cell) { return (cell.attribute >> 4) & 0x07; }
std::uint8_t foreground_of(TextCell cell) { return cell.attribute & 0x0F; }

void draw_cell(TextCell cell, bool cursor, bool blink_on, std::uint8_t* out, std::size_t stride) {
    const CellLines lines = cell_lines(cell, cursor, blink_on);
    for (int line = 0; line < text_cell_height; ++line) {
        const unsigned bits = lines[static_cast<std::size_t>(line)];
        std::uint8_t* row = out + static_cast<std::size_t>(line) * stride;
        for (int column = 0; column < text_cell_width; ++column)
            row[column] = (bits >> (text_cell_width - 1 - column)) & 1u ? foreground_of(cell) : background_of(cell);
    }
}

// For each four columns of font bits (most significant leftmost), the lanes
// in which they are set, all ones.
constexpr std::array<FourPixels, 16> nibble_lanes = [] {
    const auto lane = [](unsigned n, unsigned column) { return (n >> (3 - column)) & 1u ? ~Rgb32{0} : Rgb32{0}; };
    std::array<FourPixels, 16> lanes{};
    for (unsigned n = 0; n < 16; ++n) lanes[n] = FourPixels{lane(n, 0), lane(n, 1), lane(n, 2), lane(n, 3)};
    return lanes;
}();

// The same cell in screen colours: each scan line is two four-pixel stores
// and the ninth pixel, the colours chosen by masks rather than branches.
void draw_cell(TextCell cell, bool cursor, bool blink_on, const Rgb32* colours, Rgb32* out, std::size_t stride) {
    const Rgb32 background = colours[background_of(cell)];
    const Rgb32 difference = colours[foreground_of(cell)] ^ background;
    const FourPixels background4{background, background, background, background};
    const FourPixels difference4{difference, difference, difference, difference};
    const CellLines lines = cell_lines(cell, cursor, blink_on);
    for (std::size_t line = 0; line < lines.size(); ++line, out += stride) {
        const unsigned bits = lines[line];
        const FourPixels left = background4 ^ (nibble_lanes[(bits >> 5) & 0xFu] & difference4);
        const FourPixels right = background4 ^ (nibble_lanes[(bits >> 1) & 0xFu] & difference4);
        std::memcpy(out, &left, sizeof left);
        std::memcpy(out + 4, &right, sizeof right);
        out[8] = background ^ (difference & (0u - (bits & 1u)));
    }
}

// Whether any cell of a text row blinks.
bool row_blinks(const TextCell* row) {
    unsigned attributes = 0;
    for (int column = 0; column < text_columns; ++column) attributes |= row[column].attribute;
    return (attributes & 0x80) != 0;
}

bool cursor_on_screen(const TextView& view) {
    return view.cursor_column >= 0 && view.cursor_column < text_columns && view.cursor_row >= 0 &&
           view.cursor_row < text_rows;
}

bool cursor_at(const TextView& view, int column, int row) {
    return view.blink_on && view.cursor_column == column && view.cursor_row == row;
}

std::size_t cell_offset(int column, int row) {
    return static_cast<std::size_t>(row) * text_cell_height * text_width +
           static_cast<std::size_t>(column) * text_cell_width;
}

}  // namespace

void render_text_cell(TextCell cell, bool cursor, bool blink_on, std::uint8_t* out, std::size_t stride) {
    draw_cell(cell, cursor, blink_on, out, stride);
}

void render_text_indices(const TextView& view, std::uint8_t* out) {
    for (int row = 0; row < text_rows; ++row)
        for (int column = 0; column < text_columns; ++column)
            render_text_cell(view.cells[row * text_columns + column], cursor_at(view, column, row), view.blink_on,
                             out + cell_offset(column, row), text_width);
}

TextScreen::TextScreen() { cells_.fill(TextCell{0, 0}); }

const Rgb32* TextScreen::drawn(TextCell cell, bool cursor, bool blink_on, const Rgb32* colours) {
    if (cursor) {
        // One cell at a time shows the cursor.
        draw_cell(cell, true, blink_on, colours, cursor_cell_.data(), text_cell_width);
        return cursor_cell_.data();
    }
    // Copying a drawn cell is cheaper than drawing it: the title has a few
    // dozen different cells among its 2,000.
    const bool shown = blink_on || (cell.attribute & 0x80) == 0;
    const std::uint32_t key =
        1u << 17 | (shown ? 1u << 16 : 0u) | static_cast<std::uint32_t>(cell.attribute) << 8 | cell.character;
    DrawnCell& slot = drawn_[(cell.character ^ cell.attribute * 37u) % drawn_cell_slots];
    if (slot.key != key) {
        draw_cell(cell, false, blink_on, colours, slot.pixels.data(), text_cell_width);
        slot.key = key;
    }
    return slot.pixels.data();
}

TextScreen::Rows TextScreen::update(const TextView& view, const Palette& colours) {
    std::array<Rgb32, 16> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = rgb32(colours[i]);
    const int cursor_column = cursor_on_screen(view) ? view.cursor_column : -1;
    const int cursor_row = cursor_on_screen(view) ? view.cursor_row : -1;

    // Everything is redrawn when nothing valid is drawn or the colours
    // changed; otherwise the cells that differ, the cells the cursor leaves
    // and enters, and every blinking cell when the blink phase turns. A row
    // is looked at cell by cell only when its cells differ or one of those
    // can be in it.
    const bool all = !valid_ || rgb != colours_;
    if (rgb != colours_)
        for (DrawnCell& drawn : drawn_) drawn.key = 0;
    const bool blink_turned = view.blink_on != blink_on_;
    const bool cursor_changed =
        cursor_column != cursor_column_ || cursor_row != cursor_row_ || view.blink_on != blink_on_;
    Rows rows{text_rows, 0};
    for (int row = 0; row < text_rows; ++row) {
        const auto first = static_cast<std::size_t>(row * text_columns);
        const bool row_same =
            std::memcmp(view.cells + first, cells_.data() + first, text_columns * sizeof(TextCell)) == 0;
        if (!all && row_same && !(cursor_changed && (row == cursor_row || row == cursor_row_)) &&
            !(blink_turned && row_blinks(view.cells + first)))
            continue;
        for (int column = 0; column < text_columns; ++column) {
            const std::size_t index = first + static_cast<std::size_t>(column);
            const TextCell cell = view.cells[index];
            const bool cursor_now = view.blink_on && column == cursor_column && row == cursor_row;
            const bool cursor_before = blink_on_ && column == cursor_column_ && row == cursor_row_;
            const bool redraw = all || cell.character != cells_[index].character ||
                                cell.attribute != cells_[index].attribute || cursor_now != cursor_before ||
                                (blink_turned && (cell.attribute & 0x80) != 0);
            if (!redraw) continue;
            cells_[index] = cell;
            const Rgb32* from = drawn(cell, cursor_now, view.blink_on, rgb.data());
            Rgb32* out = pixels_.data() + cell_offset(column, row);
            for (int line = 0; line < text_cell_height; ++line, from += text_cell_width, out += text_width)
                std::memcpy(out, from, text_cell_width * sizeof(Rgb32));
            rows.first = std::min(rows.first, row);
            rows.end = std::max(rows.end, row + 1);
        }
    }
    cursor_column_ = cursor_column;
    cursor_row_ = cursor_row;
    blink_on_ = view.blink_on;
    colours_ = rgb;
    valid_ = true;
    if (rows.empty()) rows = Rows{};
    return rows;
}

TextView TextScreen::shown() const { return TextView{cells_.data(), cursor_column_, cursor_row_, blink_on_}; }

// --- Layout ------------------------------------------------------------------------------------

PixelRect base_picture(int source_w, int source_h, bool square_pixels) {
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
    const int factor = std::min(window_w / base.w, window_h / base.h);
    if (integer_scale && factor >= 1) {
        w = factor * base.w;
        h = factor * base.h;
    } else if (static_cast<std::int64_t>(window_w) * base.h <= static_cast<std::int64_t>(window_h) * base.w) {
        // As wide as the window.
        w = window_w;
        h = static_cast<int>((static_cast<std::int64_t>(window_w) * base.h * 2 + base.w) / (2 * base.w));
    } else {
        // As tall as the window.
        h = window_h;
        w = static_cast<int>((static_cast<std::int64_t>(window_h) * base.w * 2 + base.h) / (2 * base.h));
    }
    w = std::clamp(w, 1, window_w);
    h = std::clamp(h, 1, window_h);
    layout.picture = PixelRect{(window_w - w) / 2, (window_h - h) / 2, w, h};

    // The nearest-neighbour pass enlarges by the smallest whole factors that
    // reach the picture's size, so that the smooth pass only ever shrinks a
    // little (and keeps the pixels' edges crisp).
    layout.prescale_x = std::clamp((w + source_w - 1) / source_w, 1, std::max(1, max_texture / source_w));
    layout.prescale_y = std::clamp((h + source_h - 1) / source_h, 1, std::max(1, max_texture / source_h));
    layout.smooth = w != source_w * layout.prescale_x || h != source_h * layout.prescale_y;
    return layout;
}

}  // namespace kalvorin::front_ends
