// The emulated PC: DAC ports, palettes, the retrace signal, the keyboard
// buffer, Ctrl-Break and the Pause key's hold, the console, the heap and the
// run-time error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "pc_emulated/keys.h"
#include "pc_emulated/machine.h"
#include "pc/pc.h"
#include "front_ends/command_line/script.h"
#include "pc_emulated/vga_palette.h"
#include "support/test_support.h"

namespace kalvorin::testing {

namespace {

using namespace kalvorin::emulated;
using namespace kalvorin::front_ends;

class EmulatedPc : public ::testing::Test {
protected:
    void SetUp() override { power_on(front_end); }
    int ended_with(void (*action)()) {
        try {
            action();
        } catch (const ProgramEnded& ended) {
            return ended.code;
        }
        return -1;
    }
    TestFrontEnd front_end{{}};
};

TEST_F(EmulatedPc, DacPortsWriteRedGreenBlueMaskedAndAdvanceTheIndex) {
    pc::port_out(0x3C8, 255);
    for (std::uint8_t v : {0x41, 0x82, 0xFF, 7, 8, 9}) pc::port_out(0x3C9, v);
    // Each byte keeps its low 6 bits; after blue the index wraps 255 -> 0.
    EXPECT_EQ(machine.dac[255].red, 0x01);
    EXPECT_EQ(machine.dac[255].green, 0x02);
    EXPECT_EQ(machine.dac[255].blue, 0x3F);
    EXPECT_EQ(machine.dac[0].red, 7);
    EXPECT_EQ(machine.dac[0].green, 8);
    EXPECT_EQ(machine.dac[0].blue, 9);
    EXPECT_EQ(machine.dac[1].red, default_palette[1].red);  // untouched

    // Writing the index starts again at red.
    pc::port_out(0x3C8, 5);
    pc::port_out(0x3C9, 1);
    pc::port_out(0x3C8, 6);
    pc::port_out(0x3C9, 2);
    EXPECT_EQ(machine.dac[5].red, 1);
    EXPECT_EQ(machine.dac[5].green, default_palette[5].green);
    EXPECT_EQ(machine.dac[6].red, 2);

    // The read index reads the same components back.
    pc::port_out(0x3C7, 255);
    EXPECT_EQ(pc::port_in(0x3C9), 0x01);
    EXPECT_EQ(pc::port_in(0x3C9), 0x02);
    EXPECT_EQ(pc::port_in(0x3C9), 0x3F);
    EXPECT_EQ(pc::port_in(0x3C9), 7);
}

TEST_F(EmulatedPc, ModeSwitchesLoadTheDefaultPaletteAndClear) {
    machine.display_memory.fill(9);
    pc::port_out(0x3C8, 3);
    pc::port_out(0x3C9, 1);
    pc::bios_set_video_mode(0x13);
    EXPECT_EQ(machine.video_mode, 0x13);
    for (std::uint8_t byte : machine.display_memory) ASSERT_EQ(byte, 0);
    EXPECT_EQ(machine.dac, default_palette);
    EXPECT_EQ(machine.dac_write_index, 0);

    machine.text[100] = TextCell{'x', 0x1E};
    machine.cursor_row = 7;
    pc::bios_set_video_mode(0x03);
    EXPECT_EQ(machine.video_mode, 0x03);
    EXPECT_EQ(machine.text[100].character, ' ');
    EXPECT_EQ(machine.text[100].attribute, 0x07);
    EXPECT_EQ(machine.cursor_row, 0);
    EXPECT_EQ(machine.cursor_column, 0);
}

// The palette table against the list of the BIOS's default palette kept with
// the tests (data/default-palette.txt).
TEST(DefaultPalette, MatchesTheReferenceList) {
    const std::string path = std::string(KALVORIN_SOURCE_DIR) + "/tests/pc_emulated/data/default-palette.txt";
    std::ifstream list(path);
    ASSERT_TRUE(list) << "cannot read " << path;
    std::string line;
    int entries = 0;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int index, red, green, blue;
        ASSERT_TRUE(fields >> index >> red >> green >> blue) << line;
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 256);
        const DacColour& c = default_palette[static_cast<std::size_t>(index)];
        EXPECT_EQ(c.red, red) << index;
        EXPECT_EQ(c.green, green) << index;
        EXPECT_EQ(c.blue, blue) << index;
        ++entries;
    }
    EXPECT_EQ(entries, 256);
}

TEST(DefaultPalette, TellingEntries) {
    EXPECT_EQ(default_palette[6], (DacColour{42, 21, 0}));  // brown, not dark yellow
    EXPECT_EQ(default_palette[15], (DacColour{63, 63, 63}));
    for (int i = 248; i < 256; ++i) EXPECT_EQ(default_palette[static_cast<std::size_t>(i)], (DacColour{0, 0, 0}));
    EXPECT_EQ(dac_to_8bit(63), 255);
    EXPECT_EQ(dac_to_8bit(42), 170);
    EXPECT_EQ(dac_to_8bit(21), 85);
    EXPECT_EQ(dac_to_8bit(1), 4);
}

TEST(Retrace, InputStatusFollowsTheRefresh) {
    const std::int64_t line = dots_per_line;
    EXPECT_EQ(input_status_at(0), 0);
    EXPECT_EQ(input_status_at(400 * line), status_display_blank);
    EXPECT_EQ(input_status_at(412 * line), status_display_blank | status_vertical_retrace);
    EXPECT_EQ(input_status_at(414 * line - 1), status_display_blank | status_vertical_retrace);
    EXPECT_EQ(input_status_at(414 * line), status_display_blank);
    EXPECT_EQ(input_status_at(449 * line), 0);
    EXPECT_EQ(next_status_change(0), 400 * line);
    EXPECT_EQ(next_status_change(412 * line), 414 * line);
    EXPECT_EQ(next_status_change(420 * line), 449 * line);
    // 449 lines of 800 dots at 25.175 MHz: 70.086 Hz.
    EXPECT_NEAR(static_cast<double>(dot_clock_hz) / dots_per_refresh, 70.086, 0.0005);
}

TEST_F(EmulatedPc, PollingTheStatusPortWaitsForEachChange) {
    // Each read returns a new value, so a polling loop never spins, and the
    // retrace bit is seen for exactly 2 lines of each 449-line refresh.
    std::uint8_t previous = pc::port_in(0x3DA);
    for (int i = 0; i < 12; ++i) {
        const std::uint8_t status = pc::port_in(0x3DA);
        EXPECT_NE(status, previous);
        previous = status;
    }
    EXPECT_EQ(front_end.now(), 3 * dots_per_refresh);
}

TEST_F(EmulatedPc, KeyboardBufferHoldsFifteenKeysAndDropsTheRest) {
    for (int i = 0; i < 20; ++i) EXPECT_EQ(type_key(static_cast<KeyWord>(0x1E61 + i)), i < 15) << i;
    EXPECT_EQ(keys_waiting(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::read_key(), 0x61 + i);
    EXPECT_EQ(keys_waiting(), 0);
}

TEST_F(EmulatedPc, ExtendedKeysArriveAsZeroThenTheScanCode) {
    type_key(0x3B00);  // F1
    type_key(0x2E03);  // Ctrl-C: an ordinary key
    EXPECT_TRUE(pc::key_pressed());
    EXPECT_EQ(pc::read_key(), 0);
    EXPECT_TRUE(pc::key_pressed());  // the scan code is still waiting
    EXPECT_EQ(pc::read_key(), 0x3B);
    EXPECT_EQ(pc::read_key(), 3);
    EXPECT_EQ(keys_waiting(), 0);
}

TEST_F(EmulatedPc, CtrlBreakAtReadKeyWritesCaretCAndEndsWith255) {
    type_key(0x1E61);
    type_key(0x1F73);
    ctrl_break();
    EXPECT_EQ(keys_waiting(), 1);  // the buffer holds only the break's 0000h
    EXPECT_TRUE(pc::key_pressed());
    EXPECT_EQ(ended_with([] { pc::read_key(); }), 255);
    EXPECT_EQ(keys_waiting(), 0);
    EXPECT_EQ(machine.text[0].character, '^');
    EXPECT_EQ(machine.text[1].character, 'C');
    EXPECT_EQ(machine.cursor_row, 1);
    EXPECT_EQ(machine.cursor_column, 0);
}

TEST_F(EmulatedPc, CtrlBreakIsSeenAfterAConsoleWrite) {
    ctrl_break();
    EXPECT_EQ(ended_with([] { pc::console_write_line("hello"); }), 255);
    EXPECT_EQ(machine.text[0].character, 'h');
    EXPECT_EQ(machine.text[80].character, '^');  // on the next line
}

TEST_F(EmulatedPc, PauseHoldsUntilTheNextKeystrokeWhichGoesNowhere) {
    type_key(0x1E61);
    EXPECT_FALSE(machine_held());
    EXPECT_FALSE(keystroke_ends_hold());  // not held: the front end types it
    press_pause();
    press_pause();  // Pause again changes nothing
    EXPECT_TRUE(machine_held());
    EXPECT_TRUE(keystroke_ends_hold());  // the first keystroke ends the hold...
    EXPECT_FALSE(machine_held());
    EXPECT_FALSE(keystroke_ends_hold());  // ...and only it
    EXPECT_EQ(keys_waiting(), 1);         // the buffer is as it was
    EXPECT_EQ(pc::read_key(), 0x61);

    // Ctrl-Break ends the hold too, and then the program.
    press_pause();
    ctrl_break();
    EXPECT_FALSE(machine_held());
    EXPECT_EQ(ended_with([] { pc::read_key(); }), 255);

    // The machine powers on not held.
    press_pause();
    power_on(front_end);
    EXPECT_FALSE(machine_held());
}

TEST_F(EmulatedPc, ConsoleWritesLinesAndScrollsAtTheBottom) {
    machine.console_attribute = 0x1E;
    pc::console_clear();
    EXPECT_EQ(machine.text[0].attribute, 0x1E);
    for (int i = 0; i < 26; ++i) {
        const std::string line = "line " + std::to_string(i);
        pc::console_write_line(line.c_str());
    }
    // Lines 0 and 1 have scrolled off; line 25 is on the last row but one,
    // the cursor on the last row.
    EXPECT_EQ(machine.text[0].character, 'l');
    EXPECT_EQ(machine.text[5].character, '2');
    EXPECT_EQ(machine.text[23 * 80 + 5].character, '2');
    EXPECT_EQ(machine.text[23 * 80 + 6].character, '5');
    EXPECT_EQ(machine.text[24 * 80].character, ' ');
    EXPECT_EQ(machine.text[24 * 80].attribute, 0x1E);
    EXPECT_EQ(machine.cursor_row, 24);
    // An empty line is a line break alone.
    pc::console_clear();
    pc::console_write_line("");
    EXPECT_EQ(machine.cursor_row, 1);
    EXPECT_EQ(machine.text[0].character, ' ');
}

TEST_F(EmulatedPc, ConsoleTakesItsAttributeFromTheCellUnderTheCursorWithoutBlink) {
    EXPECT_EQ(machine.console_attribute, 0x07);
}

TEST_F(EmulatedPc, HeapGivesPlanesAndStopsWith203WhenExhausted) {
    const pc::FarPointer block = pc::heap_get(64000);
    EXPECT_EQ(block.offset, 0);
    EXPECT_NE(pc::plane_at(block.segment), pc::plane_at(0xA000));
    EXPECT_EQ(pc::plane_at(0xA000), machine.display_memory.data());
    // A segment that names no plane gets the scratch plane, never the others.
    EXPECT_EQ(pc::plane_at(0x1234), machine.scratch_plane.data());
    pc::heap_free(block, 64000);
    EXPECT_EQ(machine.heap_free, 600u * 1024u);

    power_on(front_end, 63999);
    ::testing::internal::CaptureStdout();
    const int code = ended_with([] { pc::heap_get(64000); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Runtime error 203 at 0000:0A2F.\r\n");
    EXPECT_EQ(code, 203);
}

TEST(BlockOperations, StoreWordsLowByteFirstAndMoveWholeWords) {
    // Guard bytes on both sides show that exactly count words are written.
    std::uint8_t plane[12];
    std::fill_n(plane, 12, std::uint8_t{0xEE});
    pc::block_store16(plane + 2, 0x1234, 4);
    const std::uint8_t stored[12] = {0xEE, 0xEE, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xEE, 0xEE};
    EXPECT_TRUE(std::equal(plane, plane + 12, stored));
    pc::block_store16(plane + 2, 0x0707, 3);
    EXPECT_EQ(plane[7], 0x07);
    EXPECT_EQ(plane[8], 0x34);

    const std::uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t target[12];
    std::fill_n(target, 12, std::uint8_t{0xEE});
    pc::block_move32(target + 2, source, 2);
    const std::uint8_t moved[12] = {0xEE, 0xEE, 1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE};
    EXPECT_TRUE(std::equal(target, target + 12, moved));
    pc::block_move32(target + 2, target + 2, 2);  // onto itself: unchanged
    EXPECT_TRUE(std::equal(target, target + 12, moved));
}

TEST_F(EmulatedPc, DivisionByZeroIsRunTimeError200) {
    ::testing::internal::CaptureStdout();
    const int code = ended_with([] { pc::division_by_zero(); });
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Runtime error 200 at 0000:0621.\r\n");
    EXPECT_EQ(code, 200);
}

}  // namespace
}  // namespace kalvorin::testing
