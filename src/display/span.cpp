// Horizontal spans: the only writers of pixels inside a polygon. The byte
// writers themselves are inline, in span.h.
#include "display/span.h"

#include "display/surface.h"

namespace kalvorin {

std::uint16_t span_offset(std::int16_t x, std::int16_t y) {
    return span_offset16(x, y);
}

void fill_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target) {
    fill_span_plane(pc::plane_at(target), x1, x2, y, colour);
}

void add_span(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, Surface target) {
    add_span_plane(pc::plane_at(target), x1, x2, y, colour);
}

}  // namespace kalvorin
