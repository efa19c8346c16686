// The emulated PC: the state behind every service in pc.h, and what a front
// end (front_end.h) may read of it and do to it: show its screen, type keys,
// Ctrl-Break, the Pause key's hold.
//
// The machine is one global, like the hardware it stands for. It holds the
// text screen and cursor, the BIOS keyboard buffer and break flag, the video
// mode, the display memory, the DAC, the retrace signal, the heap and the
// run-time error report. It knows nothing of SDL, files or the command line.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "pc/pc.h"
#include "pc_emulated/front_end.h"

namespace kalvorin::emulated {

// --- VGA timing -------------------------------------------------------------------
// The emulated clock counts dots of the 25.175 MHz mode-13h dot clock: 800
// dots a line (31.778 us), 449 lines a refresh (14.268 ms, 70.086 Hz).
inline constexpr std::int64_t dot_clock_hz = 25'175'000;
inline constexpr std::int64_t dots_per_line = 800;
inline constexpr std::int64_t lines_per_refresh = 449;
inline constexpr std::int64_t dots_per_refresh = dots_per_line * lines_per_refresh;  // 359,200
// Lines 0-399 are displayed; the vertical blank is lines 400-448, and the
// vertical retrace lines 412 and 413 within it.
inline constexpr std::int64_t first_blank_line = 400;
inline constexpr std::int64_t first_retrace_line = 412;
inline constexpr std::int64_t retrace_lines = 2;

inline constexpr std::uint8_t status_display_blank = 0x01;     // Input Status 1 bit 0 (vertical blank only)
inline constexpr std::uint8_t status_vertical_retrace = 0x08;  // bit 3

// The value of Input Status 1 at emulated time t (dots since power-on), and
// the first time after t at which it changes.
std::uint8_t input_status_at(std::int64_t t);
std::int64_t next_status_change(std::int64_t t);

// Whole refreshes begun up to time t (refresh n begins with its line 0).
inline constexpr std::int64_t refresh_index(std::int64_t t) { return t / dots_per_refresh; }

// --- Text mode ---------------------------------------------------------------------
inline constexpr int text_columns = 80;
inline constexpr int text_rows = 25;
inline constexpr std::uint8_t text_default_attribute = 0x07;  // light grey on black

struct TextCell {
    std::uint8_t character;
    std::uint8_t attribute;
};

// --- The DAC ------------------------------------------------------------------------
struct DacColour {
    std::uint8_t red, green, blue;  // 6-bit intensities, 0-63
    friend bool operator==(const DacColour&, const DacColour&) = default;
};
using Palette = std::array<DacColour, 256>;

// A 6-bit DAC intensity as 8 bits on the screen: round(v * 255 / 63).
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

// --- Keyboard ------------------------------------------------------------------------
// A BIOS key word: scan code in the high byte, character in the low byte.
using KeyWord = std::uint16_t;
inline constexpr int keyboard_buffer_slots = 16;  // one is always left empty: 15 keys

// --- The machine ----------------------------------------------------------------------
struct Machine {
    // Video
    std::uint8_t video_mode = 0x03;
    std::array<std::uint8_t, 64000> display_memory{};       // mode-13h plane at A000h
    std::array<TextCell, text_columns * text_rows> text{};  // text memory at B800h
    int cursor_column = 0;
    int cursor_row = 0;
    std::uint8_t console_attribute = text_default_attribute;

    // DAC
    Palette dac{};
    std::uint8_t dac_write_index = 0;
    std::uint8_t dac_write_component = 0;  // 0 red, 1 green, 2 blue
    std::uint8_t dac_read_index = 0;
    std::uint8_t dac_read_component = 0;
    std::uint32_t dac_generation = 0;  // bumped on every change, for front ends

    // Input Status 1: the value the previous read returned (none yet: 0xFF).
    std::uint8_t last_status_read = 0xFF;

    // Keyboard: BIOS ring buffer, break flag, and the scan code of an extended
    // key whose 0 read_key has already delivered.
    std::array<KeyWord, keyboard_buffer_slots> key_buffer{};
    int key_head = 0;
    int key_tail = 0;
    bool break_flag = false;
    std::uint8_t pending_scan_code = 0;
    bool held = false;  // the Pause key's hold state

    // Heap: conventional memory below A000h.
    std::uint32_t heap_free = 600 * 1024;
    std::uint16_t heap_next_segment = 0;
    std::map<std::uint16_t, std::vector<std::uint8_t>> heap_blocks;
    std::uint16_t cached_segment = 0;  // the plane plane_at found last
    std::uint8_t* cached_plane = nullptr;

    // A plane for segments that name nothing; nothing shows it.
    std::array<std::uint8_t, 64000> scratch_plane{};

    // Frames written to the display memory since power-on.
    std::uint64_t frames_written = 0;

    FrontEnd* front_end = nullptr;
};

extern Machine machine;

// Powers the machine on: text mode 03h, a blank screen in attribute 07h, the
// cursor at the top left, an empty keyboard buffer, `heap_bytes` of free
// conventional memory, and the console set up as the run-time library sets
// it up before the program's main routine runs.
void power_on(FrontEnd& front_end, std::uint32_t heap_bytes = 600 * 1024);

// The most conventional memory --heap may give: everything below A000h.
inline constexpr std::uint32_t max_heap_bytes = 640 * 1024;

// Types a key into the BIOS buffer; a key typed into a full buffer is dropped.
// Returns whether it was taken.
bool type_key(KeyWord key);

// Ctrl-Break: the BIOS empties the buffer, puts the word 0000h in it and sets
// the break flag that the console examines after reads and writes.
void ctrl_break();

// Keys waiting in the BIOS buffer.
int keys_waiting();

// The Pause key: the keyboard BIOS enters its hold state and loops in its
// interrupt handler (other interrupts still served, the VGA still showing
// its memory) until the next keystroke, which ends the hold and is stored
// nowhere; Ctrl-Break (ctrl_break) ends it too. While the machine is held, a
// front end runs none of the program and its clock stands still; the text
// cursor still blinks. Pause while held changes nothing.
void press_pause();

// A keystroke, neither a shift or lock key (Shift, Ctrl, Alt, Caps Lock, Num
// Lock, Scroll Lock) nor Pause: when the machine is held it ends the hold and
// is swallowed (true); otherwise the front end delivers it (false).
bool keystroke_ends_hold();

// Whether the machine is in the hold state.
bool machine_held();

// The run-time error report on standard output, then the end of the program:
// "Runtime error NNN at SSSS:OOOO." and CR LF.
[[noreturn]] void run_time_error(int code, pc::FarPointer location);

// The code locations the reports name: fixed, the same on every run.
inline constexpr pc::FarPointer location_heap_request{0x0000, 0x0A2F};
inline constexpr pc::FarPointer location_projection_divide{0x0000, 0x0621};

// The text screen as 25 lines of 80 characters, each ending in a line feed.
std::vector<std::uint8_t> text_screen_dump();

}  // namespace kalvorin::emulated
