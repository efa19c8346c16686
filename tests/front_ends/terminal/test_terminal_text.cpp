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
