// Pixel planes: the back buffer, the display memory, and the whole-plane and
// span operations that write every pixel the program draws.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace kalvorin {

// Names a 320x200 plane of one byte per pixel, pixel (x, y) at byte y*320 + x:
// the segment at which the plane begins.
using Surface = std::uint16_t;

inline constexpr int plane_width = 320;
inline constexpr int plane_height = 200;
inline constexpr int plane_bytes = plane_width * plane_height;  // 64,000

// The visible mode-13h plane.
inline constexpr Surface display_memory = 0xA000;

// The back buffer's storage as the heap returned it, and its Surface.
extern pc::FarPointer back_buffer;
extern Surface back_surface;

// Takes 64,000 bytes from the heap (run-time error 203 when it cannot), stores
// their address in buffer and their Surface in surface, and clears the plane.
void allocate_back_buffer(pc::FarPointer& buffer, Surface& surface);

// Gives the 64,000 bytes at buffer back to the heap.
void release_back_buffer(pc::FarPointer buffer);

// Sets all 64,000 bytes of target to colour.
void clear_surface(std::uint8_t colour, Surface target);

// Copies all 64,000 bytes of source onto target; source is unchanged.
void present_surface(Surface source, Surface target);

// Byte offset of pixel (x, y): y*256 + y*64 + x in 16 bits, from two shifts
// and two additions. Equal to y*320 + x for every pixel of the plane.
std::uint16_t span_offset(std::int16_t x, std::int16_t y);

// Sets columns x1..x2 of row y to colour. A span runs on into the next row
// past column 319; x2 = x1 - 1 stores nothing.
void fill_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target);

// Adds colour, modulo 256, to columns x1..x2 of row y.
void add_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target);

}  // namespace kalvorin
