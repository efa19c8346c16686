// The span writers over a plane's bytes, behind fill_span and add_span.
//
// A span covers the plane bytes from y*320 + x1 to y*320 + x2, both included,
// and runs on into the next row past column 319. Only the bytes of that range
// that lie inside the plane's 64,000 are written; a range that ends before it
// begins (x2 < x1) writes nothing. On the plane's rows the first byte is the
// one span_offset forms in 16 bits.
#pragma once

#include <cstdint>

namespace kalvorin {

// The bytes of one span that lie inside the plane: count bytes from first.
struct SpanBytes {
    std::uint16_t first;
    std::uint16_t count;  // 0 when nothing is to be written
};

SpanBytes span_bytes(std::int16_t x1, std::int16_t x2, std::int16_t y);

// Stores colour into the span's bytes of the 64,000-byte plane.
void fill_span_plane(std::uint8_t* plane, std::int16_t x1, std::int16_t x2, std::int16_t y,
                     std::uint8_t colour);

// Adds colour, modulo 256, to each of the span's bytes of the plane.
void add_span_plane(std::uint8_t* plane, std::int16_t x1, std::int16_t x2, std::int16_t y,
                    std::uint8_t colour);

}  // namespace kalvorin
