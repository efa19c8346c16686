// fill_quad and add_quad with arbitrary 16-bit corners and colour.
//
// Input: x1 y1 x2 y2 x3 y3 x4 y4 (16-bit little-endian), colour (8-bit).
// Both quads are drawn into zeroed guarded planes. Whatever the corners:
//   - no byte outside the plane changes (guards; the edge table, a local of
//     each fill, is watched by AddressSanitizer), and no undefined behaviour occurs;
//   - both pictures equal those of a plain edge walk written here: every row
//     of every edge walked one by one in 16-bit arithmetic, the rows 0-199
//     recorded, and each drawn row's span written byte by byte over the plane
//     bytes it covers;
//   - add_quad with an odd colour touches exactly the bytes fill_quad sets:
//     every row is one span, so no byte is added to 256 times.
// For a quad inside the limits the edge walk is exact for (corners on the
// screen, no edge wider than 255 columns) also:
//   - add_quad touches each pixel at most once;
//   - every drawn pixel lies within the corners' columns and rows, and the
//     top and bottom rows are drawn, unless all four corners share a row.
#include <algorithm>
#include <utility>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_input.h"
#include "fuzz/guarded_plane.h"
#include "raster/quad.h"

namespace {

using namespace kalvorin;

fuzz::GuardedPlane filled;
fuzz::GuardedPlane added;

std::uint8_t expected_fill[fuzz::plane_size];
std::uint8_t expected_add[fuzz::plane_size];

std::int32_t wrap16_reference(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xFFFF));
}

struct ReferenceRow {
    std::int32_t left, right;
};

KALVORIN_FUZZ_CHECK void reference_edge(ReferenceRow (&table)[200], std::int32_t xa, std::int32_t ya, std::int32_t xb,
                                        std::int32_t yb) {
    if (ya == yb) return;
    if (yb < ya) {
        std::swap(xa, xb);
        std::swap(ya, yb);
    }
    const std::int32_t slope = wrap16_reference(wrap16_reference((xb - xa) * 128) / wrap16_reference(yb - ya));
    std::uint32_t accumulator = static_cast<std::uint32_t>(xa * 128) & 0xFFFF;
    for (std::int32_t r = ya; r <= yb; ++r) {
        const auto column = static_cast<std::int32_t>(accumulator >> 7);
        if (r >= 0 && r < 200) {
            table[r].left = std::min(table[r].left, column);
            table[r].right = std::max(table[r].right, column);
        }
        accumulator = (accumulator + static_cast<std::uint32_t>(slope)) & 0xFFFF;
    }
}

KALVORIN_FUZZ_CHECK void reference_quad(const std::int16_t (&x)[4], const std::int16_t (&y)[4], std::uint8_t colour) {
    std::int32_t top = y[0], bottom = y[0];
    for (int i = 1; i < 4; ++i) {
        top = std::min<std::int32_t>(top, y[i]);
        bottom = std::max<std::int32_t>(bottom, y[i]);
    }
    top = std::max(top, 0);
    bottom = std::min(bottom, 199);
    ReferenceRow table[200];
    for (ReferenceRow& row : table) row = {32000, -32000};
    for (int i = 0; i < 4; ++i) reference_edge(table, x[i], y[i], x[(i + 1) % 4], y[(i + 1) % 4]);
    for (std::int32_t r = top; r <= bottom; ++r)
        for (std::int32_t at = r * 320 + table[r].left; at <= r * 320 + table[r].right; ++at) {
            if (at < 0 || at >= 64000) continue;
            expected_fill[at] = colour;
            expected_add[at] = static_cast<std::uint8_t>(expected_add[at] + colour);
        }
}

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
    std::memset(expected_fill, 0, sizeof expected_fill);
    std::memset(expected_add, 0, sizeof expected_add);
    reference_quad(x, y, colour);
    for (std::size_t i = 0; i < fuzz::plane_size; ++i) {
        if (filled.pixels[i] != expected_fill[i])
            fuzz::fail("fill_quad byte %zu is %d, the edge walk gives %d", i, filled.pixels[i], expected_fill[i]);
        if (added.pixels[i] != expected_add[i])
            fuzz::fail("add_quad byte %zu is %d, the edge walk gives %d", i, added.pixels[i], expected_add[i]);
        if (filled.pixels[i] != 0 && filled.pixels[i] != colour)
            fuzz::fail("fill_quad byte %zu is neither 0 nor the colour", i);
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
