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

// The part of a text of `lines` lines that `rows` rows show, from line
// `top` (0 the first) on, kept within the text: all of it where it fits;
// else as many lines as fit above a last row that says which are shown
// (study_text_position). A page down or up moves `top` by `page` lines.
struct StudyTextWindow {
    std::size_t top = 0, shown = 0;  // the first line shown, and how many
    bool says_where = false;         // the last row is study_text_position's
    std::size_t page = 1;
    bool operator==(const StudyTextWindow&) const = default;
};
StudyTextWindow study_text_window(std::size_t lines, int rows, std::size_t top);

// "lines 21-43 of 57, { } scroll": the window's lines, counted from 1.
std::string study_text_position(const StudyTextWindow& window, std::size_t lines);

// A mark written over the picture of symbols, in one cell of the screen.
struct StudyCellMark {
    int column = 0, row = 0;
    char character = ' ';
    std::string_view sgr = "0";  // its colours (SGR parameters)
    bool operator==(const StudyCellMark&) const = default;
};

// The view's marks that fit in a cell (StudyView::cell_marks) on the
// picture placed at `picture` (place_picture's), each in the cell its point
// of the frame falls in: the faces' numbers first, then the corner the
// numbers follow, then the pixel studied, a later one over an earlier in
// the same cell.
std::vector<StudyCellMark> study_cell_marks(const std::vector<OverlayCellMark>& marks, const PicturePlacement& picture);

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
