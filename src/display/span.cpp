// Horizontal spans: the only writers of pixels inside a polygon.
#include "display/span.h"

#include <algorithm>

#include "display/surface.h"
#include "geometry/int16.h"

namespace kalvorin {

std::uint16_t span_offset(std::int16_t x, std::int16_t y) {
    // y*256 reaches 32768 from row 128 on, so the shift right that makes
    // y*64 of it has to bring in zeros, not copies of the sign bit.
    const std::uint16_t row256 = as_unsigned16(shift_left16(y, 8));
    const std::uint16_t row64 = logical_shift_right16(row256, 2);
    return add16u(add16u(row256, row64), as_unsigned16(x));
}

namespace {

// y*320 exactly, for any 16-bit row, from the same two shifts in 32 bits.
std::int32_t row_start32(std::int16_t y) {
    const auto row256 = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{y}) << 8);
    return row256 + (row256 >> 2);
}

}  // namespace

SpanBytes span_bytes(std::int16_t x1, std::int16_t x2, std::int16_t y) {
    // The exact range in 32 bits, where the 16-bit address could wrap, decides
    // which bytes belong to the plane.
    const std::int32_t row = row_start32(y);
    const std::int32_t first = row + x1;
    const std::int32_t last = std::min<std::int32_t>(row + x2, plane_bytes - 1);
    const std::int32_t begin = std::max<std::int32_t>(first, 0);
    if (last < begin) {
        return {0, 0};
    }
    // A span that starts inside the plane starts at the byte the 16-bit
    // address names; one that starts before it is cut at byte 0.
    const std::uint16_t offset = first >= 0 ? span_offset(x1, y) : std::uint16_t{0};
    return {offset, static_cast<std::uint16_t>(last - begin + 1)};
}

void fill_span_plane(std::uint8_t* plane, std::int16_t x1, std::int16_t x2, std::int16_t y,
                     std::uint8_t colour) {
    const SpanBytes span = span_bytes(x1, x2, y);
    std::fill_n(plane + span.first, span.count, colour);
}

void add_span_plane(std::uint8_t* plane, std::int16_t x1, std::int16_t x2, std::int16_t y,
                    std::uint8_t colour) {
    const SpanBytes span = span_bytes(x1, x2, y);
    std::uint8_t* const bytes = plane + span.first;
    for (std::uint16_t i = 0; i < span.count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + colour);
    }
}

void fill_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target) {
    fill_span_plane(pc::plane_at(target), x1, x2, y, colour);
}

void add_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target) {
    add_span_plane(pc::plane_at(target), x1, x2, y, colour);
}

}  // namespace kalvorin
