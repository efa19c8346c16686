// The text screen as the terminal is told to draw it, and where the picture
// goes in the terminal.
#include <gtest/gtest.h>

#include <array>
#include <string>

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

}  // namespace
}  // namespace kalvorin::front_ends
