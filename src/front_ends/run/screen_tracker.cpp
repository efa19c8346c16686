#include "front_ends/run/screen_tracker.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "pc_emulated/vga_palette.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

Palette in_order(const Palette& palette, ColourOrder order) {
    if (order == ColourOrder::argb) return palette;
    Palette exchanged = palette;
    for (DacColour& colour : exchanged) std::swap(colour.red, colour.blue);
    return exchanged;
}

}  // namespace

ColumnSpan changed_columns(const std::uint8_t* before, const std::uint8_t* after, RowBand band) {
    int left = graphics_width, right = 0;
    for (int row = band.first; row < band.end; ++row) {
        const std::uint8_t* a = before + static_cast<std::size_t>(row) * graphics_width;
        const std::uint8_t* b = after + static_cast<std::size_t>(row) * graphics_width;
        int x = 0;
        while (x < left && a[x] == b[x]) ++x;
        if (x == graphics_width) continue;  // the row is unchanged
        left = x;
        x = graphics_width - 1;
        while (x >= right && a[x] == b[x]) --x;
        right = std::max(right, x + 1);
    }
    if (left > right) left = right;
    return {left, right};
}

ScreenTracker::ScreenTracker(Settings settings) : settings_(settings) {}

void ScreenTracker::invalidate() {
    shown_ = false;
    text_.invalidate();
}

ScreenChange ScreenTracker::look(const Machine& m, bool blink_on) {
    ScreenChange change;
    change.graphics = m.video_mode == mode_graphics;
    change.mode_changed = !shown_ || change.graphics != graphics_;
    if (change.mode_changed && !change.graphics) text_.invalidate();
    graphics_ = change.graphics;
    change = change.graphics ? look_graphics(m, change) : look_text(m, blink_on, change);
    shown_ = true;
    return change;
}

ScreenChange ScreenTracker::look_graphics(const Machine& m, ScreenChange change) {
    change.colours_changed = change.mode_changed || (m.dac_generation != dac_generation_ &&
                                                     std::memcmp(m.dac.data(), palette_.data(), sizeof(Palette)) != 0);
    dac_generation_ = m.dac_generation;
    RowBand band{0, graphics_height};
    ColumnSpan columns{0, graphics_width};
    if (!change.colours_changed) {
        band = changed_rows(memory_.data(), m.display_memory.data());
        if (band.empty()) return change;
        if (settings_.columns) columns = changed_columns(memory_.data(), m.display_memory.data(), band);
    } else {
        palette_ = m.dac;
        lookup_ = build_colour_lookup(in_order(palette_, settings_.order));
    }
    const auto from = static_cast<std::ptrdiff_t>(band.first) * graphics_width;
    const auto to = static_cast<std::ptrdiff_t>(band.end) * graphics_width;
    std::copy(m.display_memory.begin() + from, m.display_memory.begin() + to, memory_.begin() + from);
    change.rows = band;
    change.left = columns.left;
    change.right = columns.right;
    return change;
}

ScreenChange ScreenTracker::look_text(const Machine& m, bool blink_on, ScreenChange change) {
    change.text_changed = change.mode_changed || m.cursor_column != cursor_column_ || m.cursor_row != cursor_row_ ||
                          std::memcmp(m.text.data(), cells_.data(), sizeof cells_) != 0;
    if (change.text_changed) {
        cells_ = m.text;
        cursor_column_ = m.cursor_column;
        cursor_row_ = m.cursor_row;
    }
    if (settings_.text_pixels) {
        static const Palette argb_colours = default_palette;
        static const Palette abgr_colours = in_order(default_palette, ColourOrder::abgr);
        const TextView view{m.text.data(), m.cursor_column, m.cursor_row, blink_on};
        change.text_rows = text_.update(view, settings_.order == ColourOrder::argb ? argb_colours : abgr_colours);
    }
    return change;
}

void ScreenTracker::convert_rows(RowBand rows, Rgb32* out, std::size_t pitch) const {
    convert_graphics_rows(memory_.data(), rows.first, rows.end, lookup_, out, pitch);
}

}  // namespace kalvorin::front_ends
