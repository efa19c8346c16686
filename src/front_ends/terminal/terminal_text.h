// The text screen in the terminal: the 80x25 cells as characters (code page
// 437 as Unicode) in the 16 colours of their attributes, as SGR sequences,
// the cursor at the emulated cursor's place. A terminal larger than 80x25
// shows the screen centred; a smaller one what fits of its top left, and a
// line at the bottom that says it is cut.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// Where the text screen goes in a terminal of `columns` x `rows` cells.
struct TextLayout {
    int left = 0, top = 0;      // the terminal cell (0-based) of the screen's top left
    int columns = 0, rows = 0;  // how much of the screen is shown
    bool cut = false;           // the terminal is too small: the notice is on its last row
};
TextLayout layout_text(int terminal_columns, int terminal_rows);

// The SGR parameters of an attribute: "3F;4B" or "9F;4B" (the VGA's colour
// order mapped to the terminal's), and ";5" for the blink bit.
std::string sgr_parameters(std::uint8_t attribute);

// The notice a cut screen shows on the terminal's last row.
std::string cut_notice(int terminal_columns, int terminal_rows);

class TextPainter {
public:
    // The next paint redraws everything (the terminal was cleared or resized).
    void invalidate() { valid_ = false; }

    // Appends to `out` what brings the terminal from what it shows to these
    // cells and cursor: every cell after an invalidate or a change of size,
    // otherwise only the runs of cells that changed.
    void paint(const emulated::TextCell* cells, int cursor_column, int cursor_row, int terminal_columns,
               int terminal_rows, std::string& out);

private:
    std::array<emulated::TextCell, static_cast<std::size_t>(emulated::text_columns) * emulated::text_rows> shown_{};
    int terminal_columns_ = 0, terminal_rows_ = 0;
    bool valid_ = false;
};

}  // namespace kalvorin::front_ends
