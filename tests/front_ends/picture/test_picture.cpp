// The window's pixels: the font table, text cells, the DAC lookup, the
// mode-13h conversion, and where the picture goes in the window.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pc_emulated/vga_palette.h"
#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

// --- The font ----------------------------------------------------------------------------------

// The console font read here on its own: PSF1, 4 header bytes, then 16 bytes a glyph.
std::vector<std::uint8_t> read_console_font() {
    std::vector<std::uint8_t> bytes;
    gzFile file = gzopen(KALVORIN_TEXT_FONT, "rb");
    if (file == nullptr) return bytes;
    std::uint8_t buffer[4096];
    int n;
    while ((n = gzread(file, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(file);
    return bytes;
}

TEST(TextFont, IsTheConsoleFontsFirst256Glyphs) {
    const std::vector<std::uint8_t> psf = read_console_font();
    ASSERT_GE(psf.size(), 4u + 256u * 16u);
    ASSERT_EQ(psf[0], 0x36);
    ASSERT_EQ(psf[1], 0x04);
    ASSERT_EQ(psf[3], 16);
    for (std::size_t glyph = 0; glyph < 256; ++glyph)
        for (std::size_t line = 0; line < 16; ++line)
            ASSERT_EQ(text_font[glyph][line], psf[4 + glyph * 16 + line]) << "glyph " << glyph << " line " << line;
}

// --- Text cells --------------------------------------------------------------------------------

using Cell = std::array<std::uint8_t, 9 * 16>;

Cell render(TextCell cell, bool cursor, bool blink_on) {
    Cell out{};
    out.fill(0xEE);
    render_text_cell(cell, cursor, blink_on, out.data(), 9);
    return out;
}

// The pixel a glyph bit gives, by hand: font bit set = foreground.
std::uint8_t expected_pixel(std::uint8_t character, int line, int column, std::uint8_t fg, std::uint8_t bg) {
    const std::uint8_t bits = text_font[character][line];
    if (column < 8) return (bits >> (7 - column)) & 1 ? fg : bg;
    const bool repeats = character >= 0xC0 && character <= 0xDF;
    return repeats && (bits & 1) ? fg : bg;
}

struct CellCase {
    std::uint8_t character;
    const char* what;
};

// Characters on both sides of the line-graphics range and inside it, whose
// eighth column is set on some line.
const CellCase cell_cases[] = {
    {0xC4, "horizontal line: the ninth column continues it"},
    {0xC0, "first line-graphics character"},
    {0xDF, "last line-graphics character"},
    {0xDB, "full block"},
    {0xBF, "corner just below the range: ninth column is background"},
    {0xE0, "just above the range"},
    {0xB3, "vertical line outside the range"},
    {'A', "a letter"},
};

TEST(TextCell, DrawsTheGlyphAndTheNinthColumn) {
    for (const CellCase& c : cell_cases) {
        const Cell cell = render({c.character, 0x1E}, false, true);  // yellow on blue
        for (int line = 0; line < 16; ++line)
            for (int column = 0; column < 9; ++column)
                ASSERT_EQ(cell[static_cast<std::size_t>(line * 9 + column)],
                          expected_pixel(c.character, line, column, 14, 1))
                    << c.what << ", line " << line << ", column " << column;
    }
}

TEST(TextCell, LineGraphicsReallyReachTheNinthColumn) {
    // Guards the table above: C4h's line does set the eighth column, so its
    // ninth column is foreground on that line and background on a letter.
    bool any = false;
    for (int line = 0; line < 16; ++line) any = any || (text_font[0xC4][line] & 1) != 0;
    ASSERT_TRUE(any);
    const Cell line_cell = render({0xC4, 0x07}, false, true);
    const Cell letter_cell = render({0xDB - 0x20, 0x07}, false, true);  // BBh, outside the range
    int fg_ninth = 0;
    for (int line = 0; line < 16; ++line) fg_ninth += line_cell[static_cast<std::size_t>(line * 9 + 8)] == 7;
    EXPECT_GT(fg_ninth, 0);
    for (int line = 0; line < 16; ++line) EXPECT_EQ(letter_cell[static_cast<std::size_t>(line * 9 + 8)], 0);
}

TEST(TextCell, AttributeNibblesPickForegroundAndBackground) {
    // Attribute 4Fh: white (15) on red (4); a space is background everywhere.
    const Cell space = render({' ', 0x4F}, false, true);
    for (std::uint8_t p : space) EXPECT_EQ(p, 4);
    const Cell block = render({0xDB, 0x4F}, false, true);
    for (int line = 0; line < 16; ++line)
        for (int column = 0; column < 9; ++column)
            EXPECT_EQ(block[static_cast<std::size_t>(line * 9 + column)], expected_pixel(0xDB, line, column, 15, 4));
}

TEST(TextCell, BlinkBitHidesTheCharacterInTheOffPhaseAndIsNotABackgroundBit) {
    // Attribute AAh: blinking light green (10) on green (2), not on 10.
    const Cell on = render({0xDB, 0xAA}, false, true);
    const Cell off = render({0xDB, 0xAA}, false, false);
    for (int line = 0; line < 16; ++line)
        for (int column = 0; column < 9; ++column) {
            EXPECT_EQ(on[static_cast<std::size_t>(line * 9 + column)], expected_pixel(0xDB, line, column, 10, 2));
            EXPECT_EQ(off[static_cast<std::size_t>(line * 9 + column)], 2);
        }
    // Without the blink bit the off phase changes nothing.
    EXPECT_EQ(render({'A', 0x1A}, false, false), render({'A', 0x1A}, false, true));
}

TEST(TextCell, CursorIsAnUnderlineOnScanLines13And14InTheForeground) {
    const Cell plain = render({'g', 0x07}, false, true);
    const Cell cursor = render({'g', 0x07}, true, true);
    for (int line = 0; line < 16; ++line) {
        for (int column = 0; column < 9; ++column) {
            const auto i = static_cast<std::size_t>(line * 9 + column);
            if (line == 13 || line == 14) {
                // Eight columns of foreground; the ninth follows the
                // character's rule (background for 'g').
                EXPECT_EQ(cursor[i], column < 8 ? 7 : 0) << line << "," << column;
            } else {
                EXPECT_EQ(cursor[i], plain[i]) << line << "," << column;
            }
        }
    }
    // On a line-graphics character the underline runs through the ninth column.
    const Cell on_line = render({0xC4, 0x07}, true, true);
    EXPECT_EQ(on_line[13 * 9 + 8], 7);
    EXPECT_EQ(on_line[14 * 9 + 8], 7);
}

// --- The text screen -------------------------------------------------------------------------------

struct Screen {
    std::array<TextCell, 2000> cells;
    Screen() { cells.fill(TextCell{' ', 0x07}); }
    TextView view(int column, int row, bool blink_on) const { return {cells.data(), column, row, blink_on}; }
};

TEST(TextScreen, RendersTheWholeScreenInTheSixteenTextColours) {
    Screen screen;
    screen.cells[0] = {0xDB, 0x0C};     // light red block, top left
    screen.cells[1999] = {0xDB, 0x71};  // blue block on light grey, bottom right
    screen.cells[1998] = {' ', 0x71};
    TextScreen text;
    text.update(screen.view(-1, -1, true), default_palette);
    const Rgb32* pixels = text.pixels();
    const auto at = [&](int x, int y) { return pixels[y * text_width + x]; };
    const std::uint8_t block_line = 8;  // a full row of the block glyph
    ASSERT_EQ(text_font[0xDB][block_line], 0xFF);
    EXPECT_EQ(at(0, block_line), 0xFFFF5555u);              // default colour 12: (63, 21, 21)
    EXPECT_EQ(at(719 - 8, 384 + block_line), 0xFF0000AAu);  // colour 1: (0, 0, 42)
    EXPECT_EQ(at(719, 384 + block_line), 0xFF0000AAu);      // a line-graphics ninth column
    EXPECT_EQ(at(702, 390), 0xFFAAAAAAu);                   // a space on light grey: colour 7
    EXPECT_EQ(at(100, 100), 0xFF000000u);                   // the blank cells: black
}

TEST(TextScreen, RedrawsOnlyTheRowsThatChanged) {
    Screen screen;
    TextScreen text;
    TextScreen::Rows rows = text.update(screen.view(0, 20, true), default_palette);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.end, 25);

    rows = text.update(screen.view(0, 20, true), default_palette);
    EXPECT_TRUE(rows.empty()) << "nothing changed";

    screen.cells[5 * 80 + 7] = {'x', 0x07};
    rows = text.update(screen.view(0, 20, true), default_palette);
    EXPECT_EQ(rows.first, 5);
    EXPECT_EQ(rows.end, 6);

    rows = text.update(screen.view(0, 20, false), default_palette);  // the cursor blinks off
    EXPECT_EQ(rows.first, 20);
    EXPECT_EQ(rows.end, 21);

    rows = text.update(screen.view(3, 2, true), default_palette);  // and comes back elsewhere
    EXPECT_EQ(rows.first, 2);
    EXPECT_EQ(rows.end, 3);

    rows = text.update(screen.view(3, 2, true), default_palette);
    EXPECT_TRUE(rows.empty());

    text.invalidate();
    rows = text.update(screen.view(3, 2, true), default_palette);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.end, 25);
}

TEST(TextScreen, BlinkingCellsRedrawWhenThePhaseTurns) {
    Screen screen;
    screen.cells[12 * 80] = {'B', 0x87};
    TextScreen text;
    text.update(screen.view(-1, -1, true), default_palette);
    const TextScreen::Rows rows = text.update(screen.view(-1, -1, false), default_palette);
    EXPECT_EQ(rows.first, 12);
    EXPECT_EQ(rows.end, 13);
}

TEST(TextScreen, MatchesTheIndexedRendering) {
    Screen screen;
    for (int i = 0; i < 2000; ++i)
        screen.cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i * 7),
                                                     static_cast<std::uint8_t>(i * 13)};
    const TextView view = screen.view(40, 12, true);
    TextScreen text;
    text.update(view, default_palette);
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(text_width) * text_height);
    render_text_indices(view, indices.data());
    for (std::size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(text.pixels()[i], rgb32(default_palette[indices[i]])) << "pixel " << i;
}

// The pixels after each of a sequence of updates, against the indexed
// rendering of the same view in the same colours: every cell, whatever the
// update before it left, and cells that appear many times over.
TEST(TextScreen, EveryUpdateShowsTheViewWhateverCameBefore) {
    Screen screen;
    for (int i = 0; i < 2000; ++i)
        screen.cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>("KALVORIN "[i % 9]),
                                                     static_cast<std::uint8_t>(i % 160 == 0 ? 0x9E : 0x07)};
    Palette reversed = default_palette;
    std::reverse(reversed.begin(), reversed.begin() + 16);

    struct Step {
        const char* what;
        void (*change)(Screen&);
        int cursor_column, cursor_row;
        bool blink_on;
        const Palette* colours;
    };
    // clang-format off
    const Step steps[] = {
        {"the first picture", [](Screen&) {}, 10, 3, true, &default_palette},
        {"blink off: blinking cells and the cursor", [](Screen&) {}, 10, 3, false, &default_palette},
        {"blink on again", [](Screen&) {}, 10, 3, true, &default_palette},
        {"every cell of a row changed, the cursor moved",
         [](Screen& s) {
             for (int c = 0; c < 80; ++c)
                 s.cells[static_cast<std::size_t>(7 * 80 + c)] = {static_cast<std::uint8_t>(c * 3), 0x1F};
         },
         79, 24, true, &default_palette},
        {"other colours", [](Screen&) {}, 79, 24, true, &reversed},
        {"one cell in other colours", [](Screen& s) { s.cells[1234] = {0xC4, 0x4E}; }, 0, 0, true, &reversed},
        {"the default colours again, the cursor off the screen", [](Screen&) {}, -1, -1, true, &default_palette},
    };
    // clang-format on
    TextScreen text;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(text_width) * text_height);
    for (const Step& step : steps) {
        step.change(screen);
        const TextView view = screen.view(step.cursor_column, step.cursor_row, step.blink_on);
        text.update(view, *step.colours);
        render_text_indices(view, indices.data());
        for (std::size_t i = 0; i < indices.size(); ++i)
            ASSERT_EQ(text.pixels()[i], rgb32((*step.colours)[indices[i]])) << step.what << ", pixel " << i;
    }
}

// --- Colours --------------------------------------------------------------------------------------

TEST(ColourLookup, SixBitDacValuesBecomeEightBits) {
    Palette dac{};
    dac[0] = {0, 0, 0};
    dac[1] = {1, 0, 1};
    dac[6] = {42, 21, 0};
    dac[63] = {63, 0, 63};
    dac[255] = {63, 63, 63};
    const ColourLookup lookup = build_colour_lookup(dac);
    EXPECT_EQ(lookup[0], 0xFF000000u);
    EXPECT_EQ(lookup[1], 0xFF040004u);  // round(255 / 63) = 4
    EXPECT_EQ(lookup[6], 0xFFAA5500u);  // 42 -> 170, 21 -> 85
    EXPECT_EQ(lookup[63], 0xFFFF00FFu);
    EXPECT_EQ(lookup[255], 0xFFFFFFFFu);
}

TEST(ConvertGraphics, EveryPixelThroughTheLookupAndThePaddingUntouched) {
    std::vector<std::uint8_t> memory(64000);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i * 31 + i / 320);
    ColourLookup lookup{};
    for (std::size_t i = 0; i < 256; ++i) lookup[i] = 0x01000000u * static_cast<Rgb32>(i) + 0x00123456u;

    for (std::size_t pitch : {std::size_t{320}, std::size_t{333}}) {
        std::vector<Rgb32> out(pitch * 200, 0xDEADBEEFu);
        convert_graphics(memory.data(), lookup, out.data(), pitch);
        for (std::size_t y = 0; y < 200; ++y)
            for (std::size_t x = 0; x < pitch; ++x) {
                const Rgb32 expected = x < 320 ? lookup[memory[y * 320 + x]] : 0xDEADBEEFu;
                ASSERT_EQ(out[y * pitch + x], expected) << "pitch " << pitch << " at " << x << "," << y;
            }
    }
}

TEST(ConvertGraphicsRows, WritesOnlyTheBandFromItsFirstRow) {
    std::vector<std::uint8_t> memory(64000);
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<std::uint8_t>(i / 320);  // row number
    ColourLookup lookup{};
    for (std::size_t i = 0; i < 256; ++i) lookup[i] = static_cast<Rgb32>(5000 + i);
    std::vector<Rgb32> out(330 * 4, 0u);
    convert_graphics_rows(memory.data(), 100, 103, lookup, out.data(), 330);
    for (std::size_t row = 0; row < 4; ++row)
        for (std::size_t x = 0; x < 330; ++x)
            EXPECT_EQ(out[row * 330 + x], row < 3 && x < 320 ? lookup[100 + row] : 0u) << row << "," << x;
}

struct BandCase {
    const char* what;
    std::vector<int> changed;  // rows given a different byte
    RowBand expected;
};

TEST(ChangedRows, TheBandBetweenTheFirstAndLastChangedRow) {
    const BandCase cases[] = {
        {"nothing", {}, {0, 0}},
        {"one row in the middle", {57}, {57, 58}},
        {"top and bottom rows", {0, 199}, {0, 200}},
        {"two rows apart: the rows between count too", {10, 20}, {10, 21}},
        {"the last row alone", {199}, {199, 200}},
    };
    const std::vector<std::uint8_t> before(64000, 9);
    for (const BandCase& c : cases) {
        std::vector<std::uint8_t> after = before;
        // The last byte of each row, so a comparison that stops short of it fails.
        for (int row : c.changed) after[static_cast<std::size_t>(row) * 320 + 319] = 10;
        const RowBand band = changed_rows(before.data(), after.data());
        EXPECT_EQ(band.first, c.expected.first) << c.what;
        EXPECT_EQ(band.end, c.expected.end) << c.what;
        EXPECT_EQ(band.empty(), c.changed.empty()) << c.what;
    }
}

TEST(ConvertIndexed, CountsThatAreNotAMultipleOfEight) {
    const std::uint8_t indices[13] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 255};
    ColourLookup lookup{};
    for (std::size_t i = 0; i < 256; ++i) lookup[i] = static_cast<Rgb32>(1000 + i);
    Rgb32 out[14];
    std::fill(std::begin(out), std::end(out), 0u);
    convert_indexed(indices, 13, lookup, out);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(out[i], lookup[indices[i]]);
    EXPECT_EQ(out[13], 0u);
}

// Runs of one index are converted as a whole where sixteen of them line up:
// every position of a break in a run, runs that end anywhere, and inputs that
// start at any byte.
TEST(ConvertIndexed, RunsAndEveryBreakInThem) {
    ColourLookup lookup{};
    for (std::size_t i = 0; i < 256; ++i) lookup[i] = 0xFF000000u | static_cast<Rgb32>(i * 0x010203u);
    constexpr std::size_t count = 16 * 5 + 7;
    std::vector<std::vector<std::uint8_t>> inputs;
    for (std::size_t at = 0; at < count; ++at) {  // one odd index in a run of 7s
        std::vector<std::uint8_t> run(count, 7);
        run[at] = 200;
        inputs.push_back(run);
    }
    for (std::size_t length = 1; length < 40; ++length) {  // a run of 3s, then 250s
        std::vector<std::uint8_t> runs(count, 250);
        std::fill_n(runs.begin(), length, 3);
        inputs.push_back(runs);
    }
    inputs.emplace_back(count, 0);
    inputs.emplace_back(count, 255);
    for (const std::vector<std::uint8_t>& input : inputs) {
        for (std::size_t start = 0; start < 4; ++start) {
            std::vector<Rgb32> out(count + 1, 0xDEADBEEFu);
            convert_indexed(input.data() + start, count - start, lookup, out.data());
            for (std::size_t i = 0; i + start < count; ++i)
                ASSERT_EQ(out[i], lookup[input[start + i]]) << "start " << start << ", pixel " << i;
            for (std::size_t i = count - start; i < out.size(); ++i) ASSERT_EQ(out[i], 0xDEADBEEFu) << "past the end";
        }
    }
}

// --- Layout ------------------------------------------------------------------------------------------

struct LayoutCase {
    const char* what;
    int window_w, window_h, source_w, source_h;
    bool square, integer;
    PixelRect picture;
    int prescale_x, prescale_y;
    bool smooth;
};

// clang-format off
const LayoutCase layout_cases[] = {
    {"mode 13h, square, whole factor 3", 960, 600, 320, 200, true, true, {0, 0, 960, 600}, 3, 3, false},
    {"text, square, whole factor 1, centred", 960, 600, 720, 400, true, true, {120, 100, 720, 400}, 1, 1, false},
    {"mode 13h 4:3 exactly at 5x6", 1600, 1200, 320, 200, false, false, {0, 0, 1600, 1200}, 5, 6, false},
    {"mode 13h 4:3: 3x4 enlarged, smoothed to 960x720", 960, 720, 320, 200, false, false, {0, 0, 960, 720}, 3, 4,
     true},
    {"text 4:3: 720x540", 720, 540, 720, 400, false, false, {0, 0, 720, 540}, 1, 2, true},
    {"wide window: black bars left and right", 1000, 720, 320, 200, false, false, {20, 0, 960, 720}, 3, 4, true},
    {"tall window: black bars above and below", 800, 800, 320, 200, false, false, {0, 100, 800, 600}, 3, 3, true},
    {"4:3 in whole factors of 320x240", 1000, 800, 320, 200, false, true, {20, 40, 960, 720}, 3, 4, true},
    {"text 4:3 in whole factors of 720x540", 1500, 1100, 720, 400, false, true, {30, 10, 1440, 1080}, 2, 3, true},
    {"no whole factor fits: fit the window", 200, 150, 320, 200, false, true, {0, 0, 200, 150}, 1, 1, true},
    {"text in a small square-pixel window", 640, 400, 720, 400, true, true, {0, 22, 640, 356}, 1, 1, true},
    {"square pixels, not whole: fit", 1000, 1000, 320, 200, true, false, {0, 187, 1000, 625}, 4, 4, true},
};
// clang-format on

TEST(LayoutPicture, Cases) {
    for (const LayoutCase& c : layout_cases) {
        const PictureLayout layout =
            layout_picture(c.window_w, c.window_h, c.source_w, c.source_h, c.square, c.integer);
        EXPECT_EQ(layout.picture, c.picture) << c.what << ": " << layout.picture.x << "," << layout.picture.y << " "
                                             << layout.picture.w << "x" << layout.picture.h;
        EXPECT_EQ(layout.prescale_x, c.prescale_x) << c.what;
        EXPECT_EQ(layout.prescale_y, c.prescale_y) << c.what;
        EXPECT_EQ(layout.smooth, c.smooth) << c.what;
    }
}

TEST(LayoutPicture, EnlargedSourceStaysWithinTheTextureLimit) {
    const PictureLayout layout = layout_picture(8000, 6000, 320, 200, false, false, 2048);
    EXPECT_LE(320 * layout.prescale_x, 2048);
    EXPECT_LE(200 * layout.prescale_y, 2048);
    EXPECT_TRUE(layout.smooth);
}

}  // namespace
}  // namespace kalvorin::front_ends
