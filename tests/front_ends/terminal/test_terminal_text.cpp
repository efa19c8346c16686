// The text screen as the terminal is told to draw it, and where the picture
// goes in the terminal.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "front_ends/terminal/cp437.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_text.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

using Cells = std::array<TextCell, static_cast<std::size_t>(text_columns) * text_rows>;

Cells blank(std::uint8_t attribute = 0x07) {
    Cells cells;
    cells.fill(TextCell{' ', attribute});
    return cells;
}

// The VGA's colours in the terminal's order: black, blue, green, cyan, red,
// magenta, brown, grey are SGR 30, 34, 32, 36, 31, 35, 33, 37; the bright
// eight 90-97 in the same order; backgrounds 40-47; the blink bit 5.
TEST(TextColours, AreTheTerminalsSixteenColours) {
    EXPECT_EQ(sgr_parameters(0x07), "37;40");
    EXPECT_EQ(sgr_parameters(0x1F), "97;44");
    EXPECT_EQ(sgr_parameters(0x4E), "93;41");
    EXPECT_EQ(sgr_parameters(0x06), "33;40");
    EXPECT_EQ(sgr_parameters(0x30), "30;46");
    EXPECT_EQ(sgr_parameters(0x09), "94;40");
    EXPECT_EQ(sgr_parameters(0xF0), "30;47;5");
    EXPECT_EQ(sgr_parameters(0x8C), "91;40;5");
}

TEST(TextScreen, IsCentredInALargeTerminalAndCutInASmallOne) {
    const TextLayout big = layout_text(100, 31);
    EXPECT_EQ(big.left, 10);
    EXPECT_EQ(big.top, 3);
    EXPECT_EQ(big.columns, 80);
    EXPECT_EQ(big.rows, 25);
    EXPECT_FALSE(big.cut);
    const TextLayout exact = layout_text(80, 25);
    EXPECT_FALSE(exact.cut);
    const TextLayout small = layout_text(60, 20);
    EXPECT_TRUE(small.cut);
    EXPECT_EQ(small.left, 0);
    EXPECT_EQ(small.top, 0);
    EXPECT_EQ(small.columns, 60);
    EXPECT_EQ(small.rows, 19);  // the last row holds the notice
    EXPECT_EQ(cut_notice(60, 20).size(), 60u);
    EXPECT_NE(cut_notice(60, 20).find("60x19"), std::string::npos);
}

TEST(TextScreen, DrawsEveryCellThenOnlyWhatChanged) {
    Cells cells = blank();
    cells[0] = {0xC9, 0x1E};  // a double-line corner, yellow on blue
    cells[1] = {'A', 0x1E};
    TextPainter painter;
    std::string out;
    painter.paint(cells.data(), 0, 20, 80, 25, out);
    EXPECT_EQ(out.rfind("\x1b[0;40m\x1b[2J", 0), 0u) << "a first paint clears the screen";
    EXPECT_NE(out.find("\x1b[1;1H\x1b[0;93;44m╔A\x1b[0;37;40m"), std::string::npos);
    EXPECT_NE(out.find("\x1b[21;1H\x1b[?25h"), std::string::npos) << "the cursor stands at row 21, column 1";

    out.clear();
    painter.paint(cells.data(), 0, 20, 80, 25, out);
    EXPECT_EQ(out.find('A'), std::string::npos) << "nothing changed, nothing drawn: " << out;

    cells[text_columns * 24 + 79] = {'Z', 0x8F};  // the last cell, blinking white
    out.clear();
    painter.paint(cells.data(), 5, 24, 80, 25, out);
    EXPECT_NE(out.find("\x1b[25;80H\x1b[0;97;40;5mZ"), std::string::npos) << out;
    EXPECT_EQ(out.find("╔"), std::string::npos);
    EXPECT_NE(out.find("\x1b[25;6H\x1b[?25h"), std::string::npos);

    // A new size: everything again, and a cursor outside what is shown is hidden.
    out.clear();
    painter.paint(cells.data(), 70, 24, 60, 20, out);
    EXPECT_NE(out.find("╔"), std::string::npos);
    EXPECT_NE(out.find("cut"), std::string::npos);
    EXPECT_EQ(out.find("Z"), std::string::npos) << "row 25 is not shown";
    EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
}

// A terminal's 80x25 screen as the painter's output leaves it: each cell's
// character (as UTF-8) and the colours the SGR sequences before it set,
// read by the standard's rules (0 resets; 30-37 and 90-97 the foreground,
// 40-47 the background, 5 blinks), not by the painter's own table.
struct TextTerminal {
    struct Cell {
        std::string text = " ";
        int foreground = 37, background = 40;
        bool blink = false;
        bool operator==(const Cell&) const = default;
    };
    std::array<Cell, static_cast<std::size_t>(text_columns) * text_rows> cells{};
    int row = 0, column = 0;
    Cell pen;

    void feed(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
                std::size_t j = i + 2;
                while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';' || s[j] == '?'))
                    ++j;
                const std::string parameters = s.substr(i + 2, j - i - 2);
                if (s[j] == 'H') {
                    row = std::atoi(parameters.c_str()) - 1;
                    column = std::atoi(parameters.c_str() + parameters.find(';') + 1) - 1;
                } else if (s[j] == 'J') {
                    cells.fill(Cell{" ", pen.foreground, pen.background, false});
                } else if (s[j] == 'm') {
                    for (std::size_t at = 0; at <= parameters.size();) {
                        std::size_t end = parameters.find(';', at);
                        if (end == std::string::npos) end = parameters.size();
                        const int n = std::atoi(parameters.substr(at, end - at).c_str());
                        if (n == 0) pen = Cell{};
                        if ((n >= 30 && n <= 37) || (n >= 90 && n <= 97)) pen.foreground = n;
                        if (n >= 40 && n <= 47) pen.background = n;
                        if (n == 5) pen.blink = true;
                        at = end + 1;
                    }
                }
                i = j + 1;
                continue;
            }
            const auto c = static_cast<unsigned char>(s[i]);
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (row >= 0 && row < text_rows && column >= 0 && column < text_columns) {
                Cell& cell = cells[static_cast<std::size_t>(row * text_columns + column)];
                cell = pen;
                cell.text = s.substr(i, length);
            }
            ++column;
            i += length;
        }
    }
};

// What a cell of the VGA's text screen must look like: its character, and
// its attribute's colours in the terminal's order (the VGA's blue, green,
// cyan, red, magenta, brown are the terminal's 4, 2, 6, 1, 5, 3).
TextTerminal::Cell expected_cell(TextCell cell) {
    constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    TextTerminal::Cell want;
    want.text.clear();
    append_utf8(want.text, cp437_to_unicode(cell.character));
    const int foreground = cell.attribute & 0x0F;
    want.foreground = (foreground < 8 ? 30 : 90) + ansi[foreground & 7];
    want.background = 40 + ansi[(cell.attribute >> 4) & 7];
    want.blink = (cell.attribute & 0x80) != 0;
    return want;
}

// One change to a painted screen: the cells it sets.
struct ChangeCase {
    const char* what;
    std::vector<std::pair<int, TextCell>> cells;  // (index, the cell's new value)
};
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.what; }

class TextChange : public ::testing::TestWithParam<ChangeCase> {};

// After a screen was painted, a change of a cell's character, its colours or
// only one of them (the foreground, its bright bit, the background, the blink
// bit) leaves the terminal showing the new screen, and only the cells that
// changed are written again.
TEST_P(TextChange, LeavesTheTerminalShowingTheNewScreen) {
    Cells cells = blank(0x1E);
    const char* title = "A row of text, yellow on blue";
    for (int i = 0; title[i] != '\0'; ++i)
        cells[static_cast<std::size_t>(2 * text_columns + 10 + i)] = {static_cast<std::uint8_t>(title[i]), 0x1E};
    TextPainter painter;
    TextTerminal terminal;
    std::string out;
    painter.paint(cells.data(), 0, 24, 80, 25, out);
    terminal.feed(out);

    for (const auto& [at, cell] : GetParam().cells) cells[static_cast<std::size_t>(at)] = cell;
    out.clear();
    painter.paint(cells.data(), 0, 24, 80, 25, out);
    terminal.feed(out);
    EXPECT_EQ(out.find("\x1b[2J"), std::string::npos) << "the whole screen was painted again";
    std::size_t written = 0;  // characters written: none but the changed cells'
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\x1b')
            i = out.find_first_of("HJmlh", i);
        else if ((static_cast<unsigned char>(out[i]) & 0xC0) != 0x80)
            ++written;
    EXPECT_EQ(written, GetParam().cells.size());
    for (int i = 0; i < text_columns * text_rows; ++i) {
        const auto at = static_cast<std::size_t>(i);
        ASSERT_EQ(terminal.cells[at], expected_cell(cells[at]))
            << "row " << i / text_columns + 1 << ", column " << i % text_columns + 1;
    }
}

// The row of text starts at cell 2 * 80 + 10 = 170 ('A', yellow on blue: 1Eh).
const ChangeCase change_cases[] = {
    {"the foreground only", {{170, {'A', 0x1C}}}},
    {"the foreground's bright bit only", {{170, {'A', 0x16}}}},
    {"the background only", {{170, {'A', 0x4E}}}},
    {"the blink bit only", {{170, {'A', 0x9E}}}},
    {"the character only", {{170, {'B', 0x1E}}}},
    {"both", {{170, {'B', 0x2F}}}},
    {"a blank's background only", {{0, {' ', 0x4E}}}},
    {"the colour of cells apart in one row", {{172, {'r', 0x1F}}, {175, {'o', 0x70}}}},
    {"the colour of a run in the middle of a row", {{173, {'o', 0x1A}}, {174, {'w', 0x1A}}, {175, {' ', 0x1A}}}},
    {"the last cell's colour only", {{text_columns * text_rows - 1, {' ', 0x2E}}}},
};
INSTANTIATE_TEST_SUITE_P(Terminal, TextChange, ::testing::ValuesIn(change_cases));

// The cursor stands where the emulated cursor is, so long as that cell is
// shown; on the row of a cut screen's notice, or beyond the columns shown,
// it is hidden.
struct CursorCase {
    const char* what;
    int terminal_columns, terminal_rows;
    int cursor_column, cursor_row;
    const char* cursor;  // what the paint ends with, after the attributes' reset
};
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.what; }

class Cursor : public ::testing::TestWithParam<CursorCase> {};

TEST_P(Cursor, StandsOnTheCellShownOrIsHidden) {
    const CursorCase& c = GetParam();
    const Cells cells = blank();
    TextPainter painter;
    std::string out;
    painter.paint(cells.data(), c.cursor_column, c.cursor_row, c.terminal_columns, c.terminal_rows, out);
    const std::size_t reset = out.rfind("\x1b[0m");
    ASSERT_NE(reset, std::string::npos);
    EXPECT_EQ(out.substr(reset + 4), c.cursor);
}

// Rows and columns are 1-based in the terminal's cursor position.
const CursorCase cursor_cases[] = {
    {"80x25: the last row", 80, 25, 5, 24, "\x1b[25;6H\x1b[?25h"},
    {"80x25: the last cell", 80, 25, 79, 24, "\x1b[25;80H\x1b[?25h"},
    {"100x31: the last cell of the centred screen", 100, 31, 79, 24, "\x1b[28;90H\x1b[?25h"},
    {"60x20 (cut to 60x19): the last row that fits", 60, 20, 0, 18, "\x1b[19;1H\x1b[?25h"},
    {"60x20: the row of the notice", 60, 20, 0, 19, "\x1b[?25l"},
    {"60x20: the last column that fits", 60, 20, 59, 0, "\x1b[1;60H\x1b[?25h"},
    {"60x20: the first column beyond", 60, 20, 60, 0, "\x1b[?25l"},
    {"100x20 (cut to 80x19): the last row that fits", 100, 20, 79, 18, "\x1b[19;80H\x1b[?25h"},
    {"100x20: the row of the notice", 100, 20, 0, 19, "\x1b[?25l"},
    {"a cursor the BIOS put off the screen", 80, 25, 0, 25, "\x1b[?25l"},
};
INSTANTIATE_TEST_SUITE_P(Terminal, Cursor, ::testing::ValuesIn(cursor_cases));

// A terminal wider than 80 columns but shorter than 25 rows: the screen's
// top 19 rows at its top left, and on its last row the notice, across the
// whole row in reverse video, saying what is shown (80x19, not 100x19).
TEST(TextScreen, IsCutInAWideShortTerminal) {
    Cells cells = blank();
    for (int row = 0; row < text_rows; ++row) cells[static_cast<std::size_t>(row * text_columns)] = {'A', 0x07};
    TextPainter painter;
    std::string out;
    painter.paint(cells.data(), 0, 0, 100, 20, out);
    const std::string notice = "80x25 screen cut to 80x19: enlarge the terminal";
    EXPECT_NE(out.find("\x1b[20;1H\x1b[0;7m" + notice + std::string(100 - notice.size(), ' ')), std::string::npos)
        << out;
    EXPECT_EQ(cut_notice(100, 20), notice + std::string(100 - notice.size(), ' '));
    EXPECT_NE(out.find("\x1b[1;1H\x1b[0;37;40mA"), std::string::npos);
    for (int row = 2; row <= 19; ++row)
        EXPECT_NE(out.find("\x1b[" + std::to_string(row) + ";1HA"), std::string::npos) << "row " << row;
    EXPECT_EQ(out.find("\x1b[20;1H"), out.rfind("\x1b[20;1H")) << "the screen's 20th row is not drawn";
    EXPECT_EQ(out.find("\x1b[21;"), std::string::npos) << "nothing below the terminal's last row";
}

// Pixels: whole factors, the down one 1.2 times the across one (rounded),
// the largest that fits above the last row, in whole cells.
TEST(PicturePlace, TakesTheLargestWholeFactorsThatFit) {
    const TerminalGeometry xterm{200, 60, 10, 20};  // 2000x1200 pixels, 1180 usable down
    const PicturePlacement p = place_picture(PictureKind::sixel, xterm);
    EXPECT_EQ(p.scale_x, 4);
    EXPECT_EQ(p.scale_y, 5);  // 1280x1000
    EXPECT_EQ(p.columns, 128);
    EXPECT_EQ(p.rows, 50);
    EXPECT_EQ(p.picture_width, 1280);
    EXPECT_EQ(p.picture_height, 1000);
    EXPECT_EQ(p.left, (200 - 128) / 2);
    EXPECT_EQ(p.top, (59 - 50) / 2);

    const PicturePlacement small = place_picture(PictureKind::kitty, TerminalGeometry{80, 25, 8, 16});  // 640x384
    EXPECT_EQ(small.scale_x, 1);
    EXPECT_EQ(small.scale_y, 1);
    EXPECT_EQ(small.columns, 40);
    EXPECT_EQ(small.rows, 13);  // 208 rows of pixels, the frame's 200 and black

    const PicturePlacement tiny = place_picture(PictureKind::sixel, TerminalGeometry{30, 10, 8, 16});
    EXPECT_EQ(tiny.scale_x, 0) << "shrunk: no whole factor fits";
    EXPECT_LE(tiny.columns, 30);
    EXPECT_LE(tiny.rows, 9);
}

// A terminal too small for the frame at factor 1: the 4:3 picture shrunk into
// the whole cells that hold it, above the last row, centred.
struct ShrunkCase {
    const char* what;
    PictureKind kind;
    TerminalGeometry terminal;
    int columns, rows, left, top;
};
void PrintTo(const ShrunkCase& c, std::ostream* os) { *os << c.what; }

class ShrunkPicture : public ::testing::TestWithParam<ShrunkCase> {};

TEST_P(ShrunkPicture, TakesTheWholeCellsOfTheFourToThreePicture) {
    const ShrunkCase& c = GetParam();
    const PicturePlacement p = place_picture(c.kind, c.terminal);
    EXPECT_EQ(p.scale_x, 0) << "no whole factor fits";
    EXPECT_EQ(p.scale_y, 0);
    EXPECT_EQ(p.columns, c.columns);
    EXPECT_EQ(p.rows, c.rows);
    EXPECT_EQ(p.left, c.left);
    EXPECT_EQ(p.top, c.top);
    // The image is the cells' pixels, and the picture fills it.
    EXPECT_EQ(p.image_width, c.columns * c.terminal.cell_width);
    EXPECT_EQ(p.image_height, c.rows * c.terminal.cell_height);
    EXPECT_EQ(p.picture_width, p.image_width);
    EXPECT_EQ(p.picture_height, p.image_height);
}

// Cells of 8x16 pixels. The last row stays clear, so a terminal of R rows has
// R - 1 rows (16 pixels each) for the picture.
const ShrunkCase shrunk_cases[] = {
    // 9 rows: 144 pixels down, so 192 across (4:3) in 24 of the 30 columns.
    {"30x10, by its height", PictureKind::sixel, {30, 10, 8, 16}, 24, 9, 3, 0},
    // 13 rows: 200 pixels need 13 rows of 16 (208), but only 12 are free:
    // 192 pixels down, 256 across, 32 columns.
    {"40x13, one row short of factor 1", PictureKind::kitty, {40, 13, 8, 16}, 32, 12, 4, 0},
    // 160 pixels across: 120 down, 7 whole rows (112 pixels), centred in 29.
    {"20x30, by its width", PictureKind::kitty, {20, 30, 8, 16}, 20, 7, 0, 11},
    // 312 pixels across, 8 short of 320: 234 down, 14 whole rows, centred in 39.
    {"39x40, one column short of factor 1", PictureKind::sixel, {39, 40, 8, 16}, 39, 14, 0, 12},
};
INSTANTIATE_TEST_SUITE_P(Terminal, ShrunkPicture, ::testing::ValuesIn(shrunk_cases));

TEST(PicturePlace, TakesFactorOneOnceTheFrameFits) {
    // 320x200 in 40x13 cells of 8x16 (320x208), with the 14th row left clear.
    const PicturePlacement p = place_picture(PictureKind::sixel, TerminalGeometry{40, 14, 8, 16});
    EXPECT_EQ(p.scale_x, 1);
    EXPECT_EQ(p.scale_y, 1);
    EXPECT_EQ(p.columns, 40);
    EXPECT_EQ(p.rows, 13);
}

// Symbols: the 4:3 picture in the cells, given their shape.
TEST(PicturePlace, KeepsFourToThreeInSymbols) {
    const PicturePlacement p = place_picture(PictureKind::symbols, TerminalGeometry{80, 25, 10, 20});
    EXPECT_EQ(p.rows, 25);
    EXPECT_EQ(p.columns, 67);  // 670 x 500 pixels: 4:3 to the nearest cell
    EXPECT_EQ(p.left, 6);
    const PicturePlacement wide = place_picture(PictureKind::symbols, TerminalGeometry{200, 60, 10, 20});
    EXPECT_EQ(wide.rows, 60);
    EXPECT_EQ(wide.columns, 160);
}

// The largest terminals a window size can claim, and geometries no terminal
// gives: the picture within the terminal, pixels within 4096x4096 on cells
// of at most 64x128, symbols within 512x512 cells, and no size overflows.
TEST(PicturePlace, StaysWithinItsBoundsForAnyGeometry) {
    constexpr int huge = std::numeric_limits<int>::max(), least = std::numeric_limits<int>::min();
    const TerminalGeometry geometries[] = {{65535, 65535, 64, 128},  {65535, 65535, 99999, 99999}, {1, 1, 65535, 65535},
                                           {huge, huge, huge, huge}, {least, least, least, least}, {0, 0, 0, 0},
                                           {4000, 3000, 1, 1}};
    for (const TerminalGeometry& g : geometries)
        for (PictureKind kind : {PictureKind::sixel, PictureKind::kitty, PictureKind::symbols}) {
            const PicturePlacement p = place_picture(kind, g);
            const TerminalGeometry b = bounded_geometry(g);
            SCOPED_TRACE(std::to_string(g.columns) + "x" + std::to_string(g.rows) + " cells of " +
                         std::to_string(g.cell_width) + "x" + std::to_string(g.cell_height));
            EXPECT_TRUE(b.columns >= 1 && b.columns <= 65535 && b.rows >= 1 && b.rows <= 65535);
            EXPECT_TRUE(b.cell_width >= 1 && b.cell_width <= 64 && b.cell_height >= 1 && b.cell_height <= 128);
            EXPECT_TRUE(p.columns >= 1 && p.rows >= 1 && p.left >= 0 && p.top >= 0);
            EXPECT_LE(std::int64_t{p.left} + p.columns, b.columns);
            EXPECT_LE(std::int64_t{p.top} + p.rows, b.rows);
            if (kind == PictureKind::symbols) {
                EXPECT_TRUE(p.columns <= 512 && p.rows <= 512);
            } else {
                EXPECT_EQ(p.image_width, std::int64_t{p.columns} * b.cell_width);
                EXPECT_EQ(p.image_height, std::int64_t{p.rows} * b.cell_height);
                EXPECT_TRUE(p.image_width <= 4096 && p.image_height <= 4096);
                EXPECT_TRUE(p.picture_width <= p.image_width && p.picture_height <= p.image_height);
            }
        }
    // The largest a 4096-pixel picture takes: the frame 12 times across, 14 down.
    const PicturePlacement largest = place_picture(PictureKind::kitty, {65535, 65535, 1, 1});
    EXPECT_EQ(largest.scale_x, 12);
    EXPECT_EQ(largest.scale_y, 14);
}

}  // namespace
}  // namespace kalvorin::front_ends
