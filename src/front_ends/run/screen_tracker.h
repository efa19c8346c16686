// What the screen shows, as a front end last looked at it: the mode, the
// display memory and the DAC (with their colour lookup), or the text cells
// and the cursor. Each look says what changed since the one before, so that
// a front end converts, encodes and hands over only that.
#pragma once

#include <array>
#include <cstdint>

#include "front_ends/picture/picture.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// The mode-13h video mode, in which the display memory is shown.
inline constexpr std::uint8_t mode_graphics = 0x13;

// The order of the bytes of a screen colour: SDL's 0xAARRGGBB, or
// 0xAABBGGRR (R, G, B, A in memory, as a canvas's ImageData holds them).
enum class ColourOrder { argb, abgr };

// What one look at the screen found.
struct ScreenChange {
    bool graphics = false;      // the screen is in mode 13h (else text)
    bool mode_changed = false;  // the mode is not the one shown before (or nothing was shown yet)
    // Graphics: the rows (of 320x200) that changed, all of them after a
    // change of colours or of mode; the columns [left, right) within them
    // that changed, when asked for (else 0-320).
    RowBand rows{};
    int left = 0, right = 0;
    bool colours_changed = false;
    // Text: the text rows (0-24) whose pixels changed, when the tracker draws
    // them; whether any cell or the cursor changed.
    TextScreen::Rows text_rows{};
    bool text_changed = false;

    bool any() const { return mode_changed || !rows.empty() || !text_rows.empty() || text_changed; }
};

class ScreenTracker {
public:
    struct Settings {
        ColourOrder order = ColourOrder::argb;
        bool columns = false;     // find the changed columns too
        bool text_pixels = true;  // draw the text screen's pixels (else only compare its cells)
    };
    ScreenTracker() : ScreenTracker(Settings{}) {}
    explicit ScreenTracker(Settings settings);

    // Looks at the machine's screen as it stands. `blink_on`: the cursor and
    // blinking characters are showing (text pixels only).
    ScreenChange look(const emulated::Machine& m, bool blink_on);

    // Forgets what was shown: the next look finds everything changed.
    void invalidate();

    bool graphics() const { return graphics_; }
    const std::uint8_t* memory() const { return memory_.data(); }
    const emulated::Palette& palette() const { return palette_; }
    const ColourLookup& lookup() const { return lookup_; }

    // Rows of the shown display memory through the colour lookup, the first
    // of them written at `out`, `pitch` pixels apart.
    void convert_rows(RowBand rows, Rgb32* out, std::size_t pitch) const;

    // The text screen: its pixels (with text_pixels), its cells and cursor.
    const TextScreen& text_screen() const { return text_; }
    const std::array<emulated::TextCell, static_cast<std::size_t>(emulated::text_columns) * emulated::text_rows>&
    cells() const {
        return cells_;
    }
    int cursor_column() const { return cursor_column_; }
    int cursor_row() const { return cursor_row_; }

private:
    ScreenChange look_graphics(const emulated::Machine& m, ScreenChange change);
    ScreenChange look_text(const emulated::Machine& m, bool blink_on, ScreenChange change);

    Settings settings_;
    bool shown_ = false;  // something was looked at since the last invalidate
    bool graphics_ = false;
    std::array<std::uint8_t, 64000> memory_{};
    emulated::Palette palette_{};
    std::uint32_t dac_generation_ = 0;
    ColourLookup lookup_{};
    TextScreen text_;
    std::array<emulated::TextCell, static_cast<std::size_t>(emulated::text_columns) * emulated::text_rows> cells_{};
    int cursor_column_ = -1, cursor_row_ = -1;
};

// The columns [left, right) outside which rows `band` of two 320x200 planes
// are equal (left == right when they are equal throughout).
struct ColumnSpan {
    int left = 0, right = 0;
};
ColumnSpan changed_columns(const std::uint8_t* before, const std::uint8_t* after, RowBand band);

}  // namespace kalvorin::front_ends
