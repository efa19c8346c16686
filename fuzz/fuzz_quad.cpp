// fill_quad and add_quad with arbitrary 16-bit corners and colour.
//
// Input: x1 y1 x2 y2 x3 y3 x4 y4 (16-bit little-endian), colour (8-bit).
// Both quads are drawn into zeroed guarded planes. Whatever the corners:
//   - no byte outside the plane changes (guards; the edge table is a global
//     that AddressSanitizer watches), and no undefined behaviour occurs;
//   - add_quad with an odd colour touches exactly the bytes fill_quad sets:
//     every row is one span, so no byte is added to 256 times.
// For a quad inside the limits the edge walk is exact for (corners on the
// screen, no edge wider than 255 columns) also:
//   - add_quad touches each pixel at most once;
//   - every drawn pixel lies within the corners' columns and rows, and the
//     top and bottom rows are drawn, unless all four corners share a row.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "fuzz/guarded_plane.h"
#include "raster/quad.h"

namespace {

using namespace kalvorin;

fuzz::GuardedPlane filled;
fuzz::GuardedPlane added;

KALVORIN_FUZZ_CHECK bool within_limits(const std::int16_t (&x)[4], const std::int16_t (&y)[4]) {
    for (int i = 0; i < 4; ++i) {
        if (x[i] < 0 || x[i] > 319 || y[i] < 0 || y[i] > 199) return false;
        if (std::abs(x[(i + 1) % 4] - x[i]) > 255) return false;
    }
    return true;
}

KALVORIN_FUZZ_CHECK void check(const std::int16_t (&x)[4], const std::int16_t (&y)[4], std::uint8_t colour) {
    if (const auto at = filled.damaged_guard()) fuzz::fail("fill_quad wrote outside the plane at %td", at);
    if (const auto at = added.damaged_guard()) fuzz::fail("add_quad wrote outside the plane at %td", at);
    for (std::size_t i = 0; i < fuzz::plane_size; ++i) {
        if (filled.pixels[i] != 0 && filled.pixels[i] != colour) fuzz::fail("fill_quad byte %zu is neither 0 nor the colour", i);
        if ((filled.pixels[i] != 0) != (added.pixels[i] != 0))
            fuzz::fail("fill_quad and add_quad cover different bytes at %zu", i);
    }

    if (!within_limits(x, y)) return;
    const int left = *std::min_element(x, x + 4), right = *std::max_element(x, x + 4);
    const int top = *std::min_element(y, y + 4), bottom = *std::max_element(y, y + 4);
    bool top_drawn = false, bottom_drawn = false;
    for (int row = 0; row < 200; ++row)
        for (int column = 0; column < 320; ++column) {
            const std::uint8_t value = added.pixels[row * 320 + column];
            if (value == 0) continue;
            if (value != colour) fuzz::fail("add_quad added twice at (%d, %d)", column, row);
            if (column < left || column > right || row < top || row > bottom)
                fuzz::fail("pixel (%d, %d) lies outside the corners", column, row);
            top_drawn = top_drawn || row == top;
            bottom_drawn = bottom_drawn || row == bottom;
        }
    if (top != bottom && !(top_drawn && bottom_drawn)) fuzz::fail("the top or bottom row is not drawn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    std::int16_t x[4], y[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = in.i16();
        y[i] = in.i16();
    }
    const auto colour = static_cast<std::uint8_t>(in.u8() | 1);

    filled.reset(0);
    added.reset(0);
    fuzz::current_plane = &filled;
    fill_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], colour, 0x1000);
    fuzz::current_plane = &added;
    add_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], colour, 0x1000);
    fuzz::current_plane = nullptr;
    check(x, y, colour);
    return 0;
}
