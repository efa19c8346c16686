// Where the study mode puts things on a terminal of block symbols: the
// frame's picture, the view's text (its overlays' numbers) beside it, or
// below it where the side has too little room, and the status line on the
// last row. Text is measured in cells, a character a cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/command_line/study_options.h"
#include "front_ends/study/overlays.h"
#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

struct StudyTextArea {
    int left = 0, top = 0, columns = 0, rows = 0;  // cells
    bool operator==(const StudyTextArea&) const = default;
};

struct StudyLayout {
    // The terminal the picture is drawn in: the picture is centred in it
    // (place_picture), from the screen's top left.
    TerminalGeometry picture;
    StudyTextArea text;  // empty when there is no text
    bool operator==(const StudyLayout&) const = default;
};

// The fewest columns the picture keeps when the text goes beside it.
inline constexpr int study_picture_min_columns = 40;

// The layout on `terminal` of text `text_columns` wide and `text_rows` high
// (none: the picture takes all but the last row). Beside: the picture keeps
// the columns the text leaves (and a blank between), the text starts
// right of the picture itself; below, where fewer than
// study_picture_min_columns would be left: the picture keeps the rows
// above the text, half the screen at least, and the text the rest.
StudyLayout layout_study(const TerminalGeometry& terminal, int text_columns, std::size_t text_rows);

// The cells a line takes (UTF-8: a character a cell).
int columns_of(std::string_view line);

// The line cut to `columns` cells.
std::string clip_to_columns(std::string_view line, int columns);

// The text column's width, kept while what it shows stays (the same
// overlays and key list): the widest line seen since, so that the picture
// beside it does not move as the numbers' widths change frame to frame.
class StudyLayoutWidth {
public:
    int width_for(const std::vector<std::string>& lines, const StudySettings& settings);

private:
    unsigned overlays_ = 0;
    bool keys_ = false;
    int width_ = 0;
};

}  // namespace kalvorin::front_ends
