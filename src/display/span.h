// The span writers over a plane's bytes, behind fill_span and add_span.
//
// A span covers the plane bytes from y*320 + x1 to y*320 + x2, both included,
// and runs on into the next row past column 319. Only the bytes of that range
// that lie inside the plane's 64,000 are written; a range that ends before it
// begins (x2 < x1) writes nothing. On the picture's rows the first byte is
// the one span_offset forms in 16 bits; on every row it is byte y*320 + x1,
// or byte 0 if that lies before the plane.
//
// Everything here is inline: the quad fill resolves its plane once and draws
// each of its rows through these, without a call per row.
#pragma once

#include <algorithm>
#include <cstdint>

#include "display/surface.h"

namespace kalvorin {

// The bytes of one span that lie inside the plane: count bytes from first.
struct SpanBytes {
    std::uint16_t first;
    std::uint16_t count;  // 0 when nothing is to be written
};

// y*320 exactly, for any 16-bit row, from the two shifts of span_offset done
// in 32 bits.
inline std::int32_t span_row_start32(std::int16_t y) {
    const auto row256 = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{y}) << 8);
    return row256 + (row256 >> 2);
}

// The bytes of the span x1..x2 of the row whose first byte is row_start
// (y*320, exact): those of row_start + x1 .. row_start + x2 that lie in the
// plane. On the picture's rows the 16-bit address span_offset forms is that
// exact address; on rows above or below it the 16-bit address would wrap,
// and the exact range is what decides.
inline SpanBytes span_bytes_at_row(std::int32_t row_start, std::int16_t x1, std::int16_t x2) {
    const std::int32_t first = row_start + x1;
    const std::int32_t last = std::min<std::int32_t>(row_start + x2, plane_bytes - 1);
    const std::int32_t begin = std::max<std::int32_t>(first, 0);
    if (last < begin) {
        return {0, 0};
    }
    return {static_cast<std::uint16_t>(begin), static_cast<std::uint16_t>(last - begin + 1)};
}

inline SpanBytes span_bytes(std::int16_t x1, std::int16_t x2, std::int16_t y) {
    return span_bytes_at_row(span_row_start32(y), x1, x2);
}

namespace span_detail {

// A run of bytes is written in blocks of a fixed width, which the compiler
// turns into single wide moves. Where a run is not a whole number of blocks,
// the last block is laid flush with the run's end and overlaps the one before
// it: the bytes they share are given the same value twice. Every block is
// inside the run, so no byte outside it is read or written.

template <int width>
inline void fill_block(std::uint8_t* at, std::uint8_t colour) {
    std::fill_n(at, width, colour);
}

// The block at `from` with colour added to each byte, modulo 256.
template <int width>
inline void add_block(const std::uint8_t* from, std::uint8_t colour, std::uint8_t (&out)[width]) {
    for (int i = 0; i < width; ++i) {
        out[i] = static_cast<std::uint8_t>(from[i] + colour);
    }
}

// A run of width..2*width bytes: the first block and the one flush with its end.
template <int width>
inline void fill_two_blocks(std::uint8_t* bytes, std::uint16_t count, std::uint8_t colour) {
    fill_block<width>(bytes, colour);
    fill_block<width>(bytes + count - width, colour);
}

// Both sums are formed from the bytes as they were before either is stored,
// so the bytes the blocks share get colour added once.
template <int width>
inline void add_two_blocks(std::uint8_t* bytes, std::uint16_t count, std::uint8_t colour) {
    std::uint8_t head[width];
    std::uint8_t tail[width];
    add_block(bytes, colour, head);
    add_block(bytes + count - width, colour, tail);
    std::copy_n(head, width, bytes);
    std::copy_n(tail, width, bytes + count - width);
}

// Runs are filled 32 bytes a block and added 16 a block: each is the faster
// of the two for the rows a quad draws.
inline constexpr int fill_wide = 32;
inline constexpr int add_wide = 16;

}  // namespace span_detail

// Stores colour into count bytes from bytes.
inline void fill_bytes(std::uint8_t* bytes, std::uint16_t count, std::uint8_t colour) {
    using namespace span_detail;
    if (count >= fill_wide) {
        const int last = count - fill_wide;
        for (int i = 0; i < last; i += fill_wide) {
            fill_block<fill_wide>(bytes + i, colour);
        }
        fill_block<fill_wide>(bytes + last, colour);
    } else if (count >= 16) {
        fill_two_blocks<16>(bytes, count, colour);
    } else if (count >= 8) {
        fill_two_blocks<8>(bytes, count, colour);
    } else if (count >= 4) {
        fill_two_blocks<4>(bytes, count, colour);
    } else if (count >= 2) {
        fill_two_blocks<2>(bytes, count, colour);
    } else if (count == 1) {
        bytes[0] = colour;
    }
}

// Adds colour, modulo 256, to each of count bytes from bytes.
inline void add_bytes(std::uint8_t* bytes, std::uint16_t count, std::uint8_t colour) {
    using namespace span_detail;
    if (count >= add_wide) {
        // The end block's sums are taken before the blocks below it, which
        // may overlap it, are stored.
        const int last = count - add_wide;
        std::uint8_t tail[add_wide];
        add_block(bytes + last, colour, tail);
        for (int i = 0; i < last; i += add_wide) {
            std::uint8_t block[add_wide];
            add_block(bytes + i, colour, block);
            std::copy_n(block, add_wide, bytes + i);
        }
        std::copy_n(tail, add_wide, bytes + last);
    } else if (count >= 8) {
        add_two_blocks<8>(bytes, count, colour);
    } else if (count >= 4) {
        add_two_blocks<4>(bytes, count, colour);
    } else if (count >= 2) {
        add_two_blocks<2>(bytes, count, colour);
    } else if (count == 1) {
        bytes[0] = static_cast<std::uint8_t>(bytes[0] + colour);
    }
}

// Stores colour into the span's bytes of the 64,000-byte plane.
inline void fill_span_plane(std::uint8_t* plane, std::int16_t x1, std::int16_t x2, std::int16_t y,
                            std::uint8_t colour) {
    const SpanBytes span = span_bytes(x1, x2, y);
    fill_bytes(plane + span.first, span.count, colour);
}

// Adds colour, modulo 256, to each of the span's bytes of the plane.
inline void add_span_plane(std::uint8_t* plane, std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour) {
    const SpanBytes span = span_bytes(x1, x2, y);
    add_bytes(plane + span.first, span.count, colour);
}

}  // namespace kalvorin
