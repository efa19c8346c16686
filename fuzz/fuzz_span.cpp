// fill_span and add_span with arbitrary arguments.
//
// Input: x1 x2 y (16-bit little-endian), colour (8-bit), then one byte whose
// low bit picks add_span. The plane holds a pattern beforehand. Afterwards
// exactly the bytes y*320 + x1 .. y*320 + x2 (computed exactly) that lie
// inside the plane hold the colour (fill) or pattern + colour (add); every
// other byte of the plane and both guards are unchanged.
#include <algorithm>
#include <cstdint>

#include "display/surface.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/guarded_plane.h"

namespace {

using namespace kalvorin;

fuzz::GuardedPlane plane;

std::uint8_t pattern(std::size_t i) { return static_cast<std::uint8_t>(i * 7 + i / 251); }

KALVORIN_FUZZ_CHECK void fill_pattern() {
    for (std::size_t i = 0; i < fuzz::plane_size; ++i) plane.pixels[i] = pattern(i);
}

KALVORIN_FUZZ_CHECK void check(std::int16_t x1, std::int16_t x2, std::int16_t y, std::uint8_t colour, bool add) {
    if (const auto at = plane.damaged_guard())
        fuzz::fail("%s_span(%d, %d, %d) wrote outside the plane at %td", add ? "add" : "fill", x1, x2, y, at);
    const std::int64_t first = std::int64_t{y} * 320 + x1;
    const std::int64_t last = std::int64_t{y} * 320 + x2;
    for (std::size_t i = 0; i < fuzz::plane_size; ++i) {
        const auto at = static_cast<std::int64_t>(i);
        const bool inside = at >= first && at <= last;
        const std::uint8_t expected = !inside ? pattern(i)
                                      : add   ? static_cast<std::uint8_t>(pattern(i) + colour)
                                              : colour;
        if (plane.pixels[i] != expected)
            fuzz::fail("%s_span(%d, %d, %d, %d): byte %zu is %d, not %d", add ? "add" : "fill", x1, x2, y, colour, i,
                       plane.pixels[i], expected);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::int16_t x1 = in.i16();
    const std::int16_t x2 = in.i16();
    const std::int16_t y = in.i16();
    const std::uint8_t colour = in.u8();
    const bool add = (in.u8() & 1) != 0;

    plane.reset(0);
    fill_pattern();
    fuzz::current_plane = &plane;
    if (add)
        add_span(x1, x2, y, colour, 0x1000);
    else
        fill_span(x1, x2, y, colour, 0x1000);
    fuzz::current_plane = nullptr;
    check(x1, x2, y, colour, add);
    return 0;
}
