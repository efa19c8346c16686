// Horizontal spans: the only writers of pixels inside a polygon. The byte
// writers themselves are inline, in span.h.
#include "display/span.h"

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

void fill_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target) {
    fill_span_plane(pc::plane_at(target), x1, x2, y, colour);
}

void add_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target) {
    add_span_plane(pc::plane_at(target), x1, x2, y, colour);
}

}  // namespace kalvorin
