// What the DOS implementation of pc.h shares between its files: the gates to
// the BIOS and DOS in start.S, far memory access, and the ways out.
#pragma once

#include <cstdint>

namespace kalvorin::dos {

// The registers an interrupt takes and returns (start.S stores them back).
struct Registers {
    std::uint16_t ax, bx, cx, dx, si, di, ds, es;
    std::uint16_t flags;  // after the interrupt
};

inline constexpr std::uint16_t carry_flag = 0x0001;
inline constexpr std::uint16_t zero_flag = 0x0040;

// Interrupt 10h (video BIOS), 16h (keyboard BIOS), 21h (DOS). DS and ES must
// be set by the caller: our_segment() where nothing else is meant.
void int10(Registers& r);
void int16(Registers& r);
void int21(Registers& r);

// The segment CS, DS, ES and SS name: the image's.
std::uint16_t our_segment();

// A pointer through DS to the linear address segment * 16 + offset. It may
// lie beyond 64 KiB from DS (unreal mode) but not below DS's base.
std::uint8_t* linear(std::uint16_t segment, std::uint16_t offset = 0);

// Reads and writes of memory outside the image, through FS.
std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset);
std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset);
void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

// An interrupt vector, as DOS reports it (interrupt 21h AH=35h) and sets it
// (AH=25h).
struct Vector {
    std::uint16_t segment;
    std::uint16_t offset;
};
Vector get_vector(std::uint8_t number);
void set_vector(std::uint8_t number, Vector vector);

// Writes count bytes to standard output (handle 1) through DOS.
void write_stdout(const char* text, std::uint16_t count);

// Installs the Ctrl-Break handlers on interrupts 1Bh and 23h, keeping the
// vectors they replace.
void install_break_handlers();

// Every way out: the vectors the program changed are put back, then DOS ends
// the program with the exit code.
[[noreturn]] void exit_program(std::uint8_t code);

// What the frame counter of the measurement build hears of (frames.cpp, or
// frame_stats.cpp with tools/dos/build.sh --frame-stats): the program is
// has taken a key (which ends the title and each part), it reads the
// retrace status, and it ends.
void key_taken();
void status_read();
void report_frames();

// The console's start-up: the display in a text mode, the console's
// attribute from the cell under the cursor.
void init_console();

}  // namespace kalvorin::dos
