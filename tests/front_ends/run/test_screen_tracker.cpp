// What the screen tracker finds changed between two looks at a powered-on
// machine: everything at first, the band of rows (and columns) that changed,
// all rows and a new lookup after a DAC change, a change of mode, the text
// cells and the cursor, and the colours in either byte order.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "front_ends/run/screen_tracker.h"
#include "front_ends/null/null_front_end.h"
#include "pc/pc.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

// The default palette's entries as the DAC holds them (6 bits each): 1 blue
// (0, 0, 42), 4 red (42, 0, 0), 6 brown (42, 21, 0); on the screen 42 is
// round(42 * 255 / 63) = 170 (AAh), 21 is 85 (55h).
constexpr Rgb32 argb_blue = 0xFF0000AA, argb_red = 0xFFAA0000, argb_brown = 0xFFAA5500;
constexpr Rgb32 abgr_blue = 0xFFAA0000, abgr_red = 0xFF0000AA, abgr_brown = 0xFF0055AA;

class ScreenTrackerOnAMachine : public ::testing::Test {
protected:
    void SetUp() override { power_on(front_end); }

    static void set_pixel(int x, int y, std::uint8_t colour) {
        machine.display_memory[static_cast<std::size_t>(y * graphics_width + x)] = colour;
    }
    static void set_cell(int column, int row, TextCell cell) {
        machine.text[static_cast<std::size_t>(row * text_columns + column)] = cell;
    }
    static void set_dac(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        pc::port_out(0x3C8, index);
        for (const std::uint8_t v : {red, green, blue}) pc::port_out(0x3C9, v);
    }

    NullFrontEnd front_end;
};

TEST_F(ScreenTrackerOnAMachine, TheFirstLookFindsEverythingChangedAndTheNextNothing) {
    pc::bios_set_video_mode(0x13);
    set_pixel(17, 33, 4);
    ScreenTracker tracker(ScreenTracker::Settings{.columns = true});
    for (int round = 0; round < 2; ++round) {  // the second after invalidate
        const ScreenChange change = tracker.look(machine, true);
        EXPECT_TRUE(change.graphics);
        EXPECT_TRUE(change.mode_changed);
        EXPECT_TRUE(change.colours_changed);
        EXPECT_EQ(change.rows.first, 0);
        EXPECT_EQ(change.rows.end, 200);
        EXPECT_EQ(change.left, 0);
        EXPECT_EQ(change.right, 320);
        EXPECT_TRUE(change.any());
        EXPECT_EQ(tracker.memory()[33 * 320 + 17], 4);
        EXPECT_EQ(tracker.lookup()[4], argb_red);
        EXPECT_EQ(tracker.palette(), machine.dac);

        const ScreenChange again = tracker.look(machine, true);
        EXPECT_FALSE(again.any());
        EXPECT_FALSE(again.mode_changed);
        EXPECT_FALSE(again.colours_changed);
        EXPECT_TRUE(again.rows.empty());
        tracker.invalidate();
    }

    // In text mode: every cell and every row of pixels.
    pc::bios_set_video_mode(0x03);
    ScreenTracker text_tracker;
    const ScreenChange change = text_tracker.look(machine, true);
    EXPECT_FALSE(change.graphics);
    EXPECT_TRUE(change.mode_changed);
    EXPECT_TRUE(change.text_changed);
    EXPECT_EQ(change.text_rows.first, 0);
    EXPECT_EQ(change.text_rows.end, 25);
    EXPECT_FALSE(text_tracker.look(machine, true).any());
}

TEST_F(ScreenTrackerOnAMachine, AChangeInAFewRowsGivesThatBandAndItsColumns) {
    struct Pixel {
        int x, y;
    };
    struct Case {
        std::vector<Pixel> pixels;
        RowBand rows;
        int left, right;
    };
    // clang-format off
    const Case cases[] = {
        {{{0, 0}},                      {0, 1},     0, 1},
        {{{319, 199}},                  {199, 200}, 319, 320},
        {{{100, 37}, {5, 41}},          {37, 42},   5, 101},
        {{{10, 50}, {200, 60}, {30, 55}}, {50, 61}, 10, 201},
        {{{160, 100}, {160, 101}},      {100, 102}, 160, 161},
    };
    // clang-format on
    for (const bool columns : {false, true}) {
        for (const Case& c : cases) {
            pc::bios_set_video_mode(0x13);
            ScreenTracker tracker(ScreenTracker::Settings{.columns = columns});
            tracker.look(machine, true);
            for (const Pixel& p : c.pixels) set_pixel(p.x, p.y, 9);
            const ScreenChange change = tracker.look(machine, true);
            const auto where = ::testing::Message() << "first pixel (" << c.pixels[0].x << ", " << c.pixels[0].y << ")"
                                                    << (columns ? " with columns" : "");
            EXPECT_FALSE(change.mode_changed) << where;
            EXPECT_FALSE(change.colours_changed) << where;
            EXPECT_EQ(change.rows.first, c.rows.first) << where;
            EXPECT_EQ(change.rows.end, c.rows.end) << where;
            EXPECT_EQ(change.left, columns ? c.left : 0) << where;
            EXPECT_EQ(change.right, columns ? c.right : 320) << where;
            for (const Pixel& p : c.pixels) EXPECT_EQ(tracker.memory()[p.y * 320 + p.x], 9) << where;
            EXPECT_FALSE(tracker.look(machine, true).any()) << where;
        }
    }
    // A pixel written with the colour it had changes nothing.
    ScreenTracker tracker;
    tracker.look(machine, true);
    set_pixel(160, 100, 9);
    EXPECT_FALSE(tracker.look(machine, true).any());
}

TEST_F(ScreenTrackerOnAMachine, ADacChangeGivesAllRowsAndANewLookup) {
    pc::bios_set_video_mode(0x13);
    set_pixel(3, 120, 7);
    ScreenTracker tracker;
    tracker.look(machine, true);
    set_dac(7, 63, 0, 0);
    const ScreenChange change = tracker.look(machine, true);
    EXPECT_TRUE(change.colours_changed);
    EXPECT_FALSE(change.mode_changed);
    EXPECT_EQ(change.rows.first, 0);
    EXPECT_EQ(change.rows.end, 200);
    EXPECT_EQ(tracker.lookup()[7], 0xFFFF0000u);
    EXPECT_EQ(tracker.lookup()[6], argb_brown);  // the rest as it was

    // The rows through the new lookup.
    std::vector<Rgb32> row(320);
    tracker.convert_rows({120, 121}, row.data(), 320);
    EXPECT_EQ(row[3], 0xFFFF0000u);
    EXPECT_EQ(row[4], 0xFF000000u);  // colour 0, black

    // Written again with the values it holds, the DAC has not changed.
    set_dac(7, 63, 0, 0);
    EXPECT_FALSE(tracker.look(machine, true).any());
}

TEST_F(ScreenTrackerOnAMachine, AModeChangeIsFoundBothWays) {
    ScreenTracker tracker;
    tracker.look(machine, true);  // text

    pc::bios_set_video_mode(0x13);
    ScreenChange change = tracker.look(machine, true);
    EXPECT_TRUE(change.mode_changed);
    EXPECT_TRUE(change.graphics);
    EXPECT_TRUE(change.colours_changed);
    EXPECT_EQ(change.rows.first, 0);
    EXPECT_EQ(change.rows.end, 200);
    EXPECT_TRUE(tracker.graphics());

    pc::bios_set_video_mode(0x03);
    change = tracker.look(machine, true);
    EXPECT_TRUE(change.mode_changed);
    EXPECT_FALSE(change.graphics);
    EXPECT_TRUE(change.text_changed);
    EXPECT_EQ(change.text_rows.first, 0);  // the text screen drawn afresh
    EXPECT_EQ(change.text_rows.end, 25);
    EXPECT_FALSE(tracker.graphics());
}

TEST_F(ScreenTrackerOnAMachine, TextCellsAndTheCursorChangeWithAndWithoutTextPixels) {
    enum class Change { none, character, attribute, cursor_moves };
    struct Case {
        const char* what;
        Change change;
        bool text_pixels;
        bool blink_on;
        bool text_changed;
        TextScreen::Rows rows;
    };
    // clang-format off
    const Case cases[] = {
        {"nothing",                   Change::none,         true,  true,  false, {0, 0}},
        {"a character",               Change::character,    true,  true,  true,  {12, 13}},
        {"a character, no pixels",    Change::character,    false, true,  true,  {0, 0}},
        {"an attribute",              Change::attribute,    true,  false, true,  {3, 4}},
        {"an attribute, no pixels",   Change::attribute,    false, false, true,  {0, 0}},
        // The cursor leaves row 0 and enters row 20: both redrawn while it shows.
        {"the cursor",                Change::cursor_moves, true,  true,  true,  {0, 21}},
        {"the cursor, blink off",     Change::cursor_moves, true,  false, true,  {0, 0}},
        {"the cursor, no pixels",     Change::cursor_moves, false, true,  true,  {0, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        power_on(front_end);
        ScreenTracker tracker(ScreenTracker::Settings{.text_pixels = c.text_pixels});
        tracker.look(machine, c.blink_on);
        switch (c.change) {
        case Change::none: break;
        case Change::character: set_cell(10, 12, {'X', 0x07}); break;
        case Change::attribute: set_cell(0, 3, {' ', 0x1F}); break;
        case Change::cursor_moves:
            machine.cursor_column = 5;
            machine.cursor_row = 20;
            break;
        }
        const ScreenChange change = tracker.look(machine, c.blink_on);
        EXPECT_FALSE(change.mode_changed) << c.what;
        EXPECT_EQ(change.text_changed, c.text_changed) << c.what;
        EXPECT_EQ(change.text_rows.first, c.rows.first) << c.what;
        EXPECT_EQ(change.text_rows.end, c.rows.end) << c.what;
        EXPECT_EQ(change.any(), c.text_changed) << c.what;
        // The tracker holds what it last looked at.
        EXPECT_EQ(tracker.cells()[12 * 80 + 10].character, machine.text[12 * 80 + 10].character) << c.what;
        EXPECT_EQ(tracker.cells()[3 * 80].attribute, machine.text[3 * 80].attribute) << c.what;
        EXPECT_EQ(tracker.cursor_column(), machine.cursor_column) << c.what;
        EXPECT_EQ(tracker.cursor_row(), machine.cursor_row) << c.what;
    }

    // The blink turning alone changes no cell, only the cursor's pixels.
    power_on(front_end);
    ScreenTracker tracker;
    tracker.look(machine, true);
    const ScreenChange change = tracker.look(machine, false);
    EXPECT_FALSE(change.text_changed);
    EXPECT_EQ(change.text_rows.first, 0);
    EXPECT_EQ(change.text_rows.end, 1);
}

TEST_F(ScreenTrackerOnAMachine, TheAbgrOrderSwapsRedAndBlue) {
    pc::bios_set_video_mode(0x13);
    ScreenTracker argb;
    ScreenTracker abgr(ScreenTracker::Settings{.order = ColourOrder::abgr});
    argb.look(machine, true);
    abgr.look(machine, true);
    EXPECT_EQ(argb.lookup()[1], argb_blue);
    EXPECT_EQ(argb.lookup()[4], argb_red);
    EXPECT_EQ(argb.lookup()[6], argb_brown);
    EXPECT_EQ(abgr.lookup()[1], abgr_blue);
    EXPECT_EQ(abgr.lookup()[4], abgr_red);
    EXPECT_EQ(abgr.lookup()[6], abgr_brown);
    // The palette itself stays as the DAC holds it.
    EXPECT_EQ(abgr.palette(), machine.dac);

    // The text screen's pixels too: a red background at cell (1, 0).
    pc::bios_set_video_mode(0x03);
    set_cell(1, 0, {' ', 0x40});
    argb.look(machine, true);
    abgr.look(machine, true);
    EXPECT_EQ(argb.text_screen().pixels()[text_cell_width], argb_red);
    EXPECT_EQ(abgr.text_screen().pixels()[text_cell_width], abgr_red);
}

}  // namespace
}  // namespace kalvorin::front_ends
