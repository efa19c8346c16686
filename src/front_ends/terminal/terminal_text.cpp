/*
 * Draws the text screen by sending only what differs from shown_, the painter's copy of the cells
 * last appended. paint() asks layout_text() where the screen goes, then walks the visible rows,
 * writing each run of changed cells with one cursor move and a colour sequence wherever the
 * attribute changes. After invalidate() or a change of size it trusts nothing in shown_ and clears
 * the terminal first.
 */
#include "front_ends/terminal/terminal_text.h"

#include <algorithm>

#include "front_ends/terminal/cp437.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The VGA's colours 0-7 (black, blue, green, cyan, red, magenta, brown, grey)
// as the terminal's (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int terminal_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Columns and rows are 0-based here but 1-based in the escape sequence, so column 0, row 0 becomes
// "1;1H".
void move_to(std::string& out, int column, int row) {
    out += "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
}

}  // namespace

TextLayout layout_text(int terminal_columns, int terminal_rows) {
    TextLayout layout;
    if (terminal_columns >= text_columns && terminal_rows >= text_rows) {
        layout.columns = text_columns;
        layout.rows = text_rows;
        // For example, 100x31 leaves 20 columns and 6 rows over: left 10, top 3.
        layout.left = (terminal_columns - text_columns) / 2;
        layout.top = (terminal_rows - text_rows) / 2;
        return layout;
    }
    layout.cut = true;
    layout.columns = std::clamp(terminal_columns, 0, text_columns);
    // One row is kept back for the notice, so 80x24 shows 23 rows. The clamp keeps a terminal of
    // zero rows from giving -1.
    layout.rows = std::clamp(terminal_rows - 1, 0, text_rows);
    return layout;
}

// Bits 0-3 are the foreground, 4-6 the background, 7 blink. 0x9F gives "97;44;5": white is 15, so
// 90 + 7, and blue is 1, so 40 + 4.
std::string sgr_parameters(std::uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    std::string p =
        std::to_string(foreground < 8 ? 30 + terminal_colour[foreground] : 90 + terminal_colour[foreground - 8]);
    p += ';' + std::to_string(40 + terminal_colour[background]);
    if (attribute & 0x80) p += ";5";
    return p;
}

std::string cut_notice(int terminal_columns, int terminal_rows) {
    std::string notice = "80x25 screen cut to " + std::to_string(std::min(terminal_columns, text_columns)) + 'x' +
                         std::to_string(std::clamp(terminal_rows - 1, 0, text_rows)) + ": enlarge the terminal";
    // Pads to the full width, or cuts a notice that is too long, so it never wraps.
    notice.resize(static_cast<std::size_t>(std::max(terminal_columns, 0)), ' ');
    return notice;
}

void TextPainter::paint(const TextCell* cells, int cursor_column, int cursor_row, int terminal_columns,
                        int terminal_rows, std::string& out) {
    const TextLayout layout = layout_text(terminal_columns, terminal_rows);
    const bool full = !valid_ || terminal_columns != terminal_columns_ || terminal_rows != terminal_rows_;
    if (full) {
        out += "\x1b[0;40m\x1b[2J";
        if (layout.cut && terminal_rows > 0) {
            move_to(out, 0, terminal_rows - 1);
            out += "\x1b[0;7m" + cut_notice(terminal_columns, terminal_rows);
        }
    }
    // No attribute equals -1, so the first cell written sends its colours.
    int current_attribute = -1;
    for (int row = 0; row < layout.rows; ++row) {
        int column = 0;
        while (column < layout.columns) {
            const auto at = static_cast<std::size_t>(row * text_columns + column);
            const bool changed =
                full || cells[at].character != shown_[at].character || cells[at].attribute != shown_[at].attribute;
            if (!changed) {
                ++column;
                continue;
            }
            move_to(out, layout.left + column, layout.top + row);
            // The run of changed cells from here.
            while (column < layout.columns) {
                const auto i = static_cast<std::size_t>(row * text_columns + column);
                if (!full && cells[i].character == shown_[i].character && cells[i].attribute == shown_[i].attribute)
                    break;
                if (cells[i].attribute != current_attribute) {
                    // The leading 0 resets first, otherwise blink from the previous attribute
                    // would carry over.
                    out += "\x1b[0;" + sgr_parameters(cells[i].attribute) + 'm';
                    current_attribute = cells[i].attribute;
                }
                append_utf8(out, cp437_to_unicode(cells[i].character));
                shown_[i] = cells[i];
                ++column;
            }
        }
    }
    out += "\x1b[0m";
    const bool cursor_shown =
        cursor_column >= 0 && cursor_column < layout.columns && cursor_row >= 0 && cursor_row < layout.rows;
    if (cursor_shown) {
        move_to(out, layout.left + cursor_column, layout.top + cursor_row);
        out += "\x1b[?25h";
    } else {
        out += "\x1b[?25l";
    }
    terminal_columns_ = terminal_columns;
    terminal_rows_ = terminal_rows;
    valid_ = true;
}

}  // namespace kalvorin::front_ends
