// The services of the PC that the program's own code uses: the BIOS video
// and keyboard services, the VGA's I/O ports, the text console of the
// run-time library, the heap and the run-time error stops.
//
// This header is the whole boundary between the program and the machine it
// runs on. It is kept free of anything but fixed-width integers so that the
// program's own code compiles for a freestanding 16-bit x86 target, where
// these calls map onto interrupts 10h and 16h, IN/OUT instructions and the
// run-time library. On the host they are served by the emulated PC in
// src/pc_emulated (machine.cpp); in KALVORIN.EXE by the BIOS and DOS through
// src/pc_dos.
#pragma once

#include <cstdint>

namespace kalvorin::pc {

// A real-mode address: segment and offset. Byte 0 of a plane that starts at
// offset 0 of its segment is the byte the segment names.
struct FarPointer {
    std::uint16_t segment;
    std::uint16_t offset;
};

// --- Video BIOS (interrupt 10h) ----------------------------------------------

// AH = 00h, set video mode. Mode 13h clears the display memory to 0 and loads
// the default 256-colour palette into the DAC; mode 03h clears the text screen
// in attribute 07h and homes the cursor.
void bios_set_video_mode(std::uint8_t mode);

// --- I/O ports -----------------------------------------------------------------

// IN AL, DX. Port 3DAh (Input Status 1) has bit 3 set during vertical retrace;
// 3C9h reads the DAC at its read index.
std::uint8_t port_in(std::uint16_t port);

// OUT DX, AL. 3C8h sets the DAC write index, 3C9h writes red, green, blue in
// turn (each masked to 6 bits), 3C7h sets the DAC read index.
void port_out(std::uint16_t port, std::uint8_t value);

// --- Console and keyboard (run-time library over interrupt 16h) -----------------

// Blanks the text screen in the console's attribute and homes the cursor.
void console_clear();

// Writes the NUL-terminated text at the cursor, straight into the text cells,
// then a carriage return and a line feed (scrolling at the bottom). Checks the
// Ctrl-Break flag afterwards.
void console_write_line(const char* text);

// True when a character is waiting; neither waits nor takes it.
bool key_pressed();

// Takes the next character, waiting for one. An extended key gives 0 first and
// its scan code on the next call. Checks the Ctrl-Break flag afterwards.
std::uint8_t read_key();

// --- Memory ------------------------------------------------------------------------

// Takes size bytes from the heap. When the heap cannot supply them the program
// stops with run-time error 203 and this does not return.
FarPointer heap_get(std::uint16_t size);

// Returns a block taken by heap_get.
void heap_free(FarPointer block, std::uint16_t size);

// The 64,000-byte pixel plane that starts at offset 0 of segment: the display
// memory at A000h, or a heap block of at least 64,000 bytes. Any other segment
// yields a plane that holds no other data, so a stray write harms nothing: on
// the host a scratch plane that nothing shows, under DOS (which has no memory
// to spare for one) the display memory.
std::uint8_t* plane_at(std::uint16_t segment);

// The processor's block operations on planes, in the word width the
// program asks for: on a 386, REP STOSW and REP MOVSD.
//
// Stores word (its low byte first) into count consecutive 16-bit words from
// to, upwards.
void block_store16(std::uint8_t* to, std::uint16_t word, std::uint16_t count);

// Moves count 32-bit words from `from` to `to`, upwards. The two ranges are
// the same or do not overlap.
void block_move32(std::uint8_t* to, const std::uint8_t* from, std::uint16_t count);

// Tells the machine that a whole frame has just been copied into the display
// memory. Real hardware shows the display memory continuously and needs no
// such word; the emulated PC uses it to count, dump and record frames.
void display_frame_written();

// --- Run-time errors -------------------------------------------------------------------

// Division by zero: stops the program with run-time error 200. Does not return.
[[noreturn]] void division_by_zero();

}  // namespace kalvorin::pc
