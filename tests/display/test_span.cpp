// Horizontal spans: their address, what they write, and that no arguments make
// them write outside the plane.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "display/span.h"
#include "display/surface.h"
#include "pc/pc.h"

namespace kalvorin {
namespace {

TEST(SpanOffset, IsRowTimes320PlusColumnOnEveryPixel) {
    // Rows 128 and later have y*256 at 32768 or above.
    for (std::int32_t y = 0; y < plane_height; ++y) {
        for (std::int32_t x = 0; x < plane_width; ++x) {
            ASSERT_EQ(span_offset(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)), y * 320 + x)
                << "x " << x << " y " << y;
        }
    }
}

// A plane of 64,000 bytes between two guard zones that nothing may touch.
class GuardedPlane : public ::testing::Test {
protected:
    static constexpr int guard = 70000;
    static constexpr std::uint8_t guard_value = 0x5A;

    void SetUp() override {
        memory_.fill(guard_value);
        std::fill_n(plane(), plane_bytes, std::uint8_t{0});
    }

    std::uint8_t* plane() { return memory_.data() + guard; }

    // Every byte of the plane from first to last holds inside, every other
    // byte 0, and the guards are intact.
    void expect_plane(std::int32_t first, std::int32_t last, std::uint8_t inside) {
        int wrong = 0;
        for (std::int32_t i = 0; i < plane_bytes; ++i) {
            const std::uint8_t want = (i >= first && i <= last) ? inside : 0;
            if (plane()[i] != want && ++wrong <= 5) {
                ADD_FAILURE() << "byte " << i << " holds " << int{plane()[i]} << ", expected " << int{want};
            }
        }
        EXPECT_EQ(wrong, 0);
        expect_guards();
    }

    void expect_guards() {
        int touched = 0;
        for (int i = 0; i < guard; ++i) {
            touched += memory_[static_cast<std::size_t>(i)] != guard_value;
            touched += memory_[static_cast<std::size_t>(guard + plane_bytes + i)] != guard_value;
        }
        EXPECT_EQ(touched, 0) << "bytes written outside the plane";
    }

private:
    std::array<std::uint8_t, guard + plane_bytes + guard> memory_{};
};

struct SpanCase {
    std::int16_t x1, x2, y;
    std::int32_t first, last;  // plane bytes written; last < first: none
};

// Spans inside their documented conditions, and outside them, where the bytes
// written are those of y*320+x1 .. y*320+x2 (exact) that lie in 0..63,999.
const SpanCase span_cases[] = {
    {5, 5, 0, 5, 5},
    {0, 319, 199, 63680, 63999},  // the last row
    {310, 329, 10, 3510, 3529},   // runs on into row 11
    {0, 319, 0, 0, 319},
    {32000, -32000, 120, 0, -1},  // a row the edge table left empty
    {9, 3, 50, 0, -1},
    // Outside the conditions: only the plane's own bytes are written.
    {300, 340, 199, 63980, 63999},
    {0, 32767, 199, 63680, 63999},
    {-10, 5, 0, 0, 5},
    {-32768, 32767, 0, 0, 32767},
    {-32768, 32767, 199, 30912, 63999},
    {-32768, -1, 100, 0, 31999},
    {0, 319, -1, 0, -1},
    {300, 340, -1, 0, 20},
    {0, 10, 200, 0, -1},
    {300, 310, 204, 0, -1},  // 204*320+300 wraps to 44 in 16 bits
    {200, 300, 205, 0, -1},  // wraps to 264..364
    {-32768, 32767, -32768, 0, -1},
    {-32768, 32767, 32767, 0, -1},
    {32767, 32767, 32767, 0, -1},
};

TEST_F(GuardedPlane, FillSpanWritesExactlyItsBytesOfThePlane) {
    for (const SpanCase& c : span_cases) {
        SCOPED_TRACE(::testing::Message() << "fill_span(" << c.x1 << ", " << c.x2 << ", " << c.y << ")");
        SetUp();
        fill_span_plane(plane(), c.x1, c.x2, c.y, 7);
        expect_plane(c.first, c.last, 7);
    }
}

TEST_F(GuardedPlane, AddSpanWritesExactlyItsBytesOfThePlane) {
    for (const SpanCase& c : span_cases) {
        SCOPED_TRACE(::testing::Message() << "add_span(" << c.x1 << ", " << c.x2 << ", " << c.y << ")");
        SetUp();
        add_span_plane(plane(), c.x1, c.x2, c.y, 7);
        add_span_plane(plane(), c.x1, c.x2, c.y, 5);
        expect_plane(c.first, c.last, 12);
    }
}

TEST_F(GuardedPlane, EmptySpans) {
    fill_span_plane(plane(), 5, 4, 0, 7);  // count 0
    add_span_plane(plane(), 5, 4, 0, 7);
    add_span_plane(plane(), 5, 3, 0, 7);
    fill_span_plane(plane(), 5, 3, 0, 7);
    expect_plane(0, -1, 0);
}

TEST_F(GuardedPlane, AddSpanWrapsModulo256AndLeavesTheRestOfTheRow) {
    std::fill_n(plane() + 320 * 3, 320, std::uint8_t{250});
    add_span_plane(plane(), 100, 102, 3, 10);
    for (int x = 0; x < plane_width; ++x) {
        EXPECT_EQ(plane()[320 * 3 + x], (x >= 100 && x <= 102) ? 4 : 250) << x;
    }
    EXPECT_EQ(plane()[320 * 3 - 1], 0);
    EXPECT_EQ(plane()[320 * 4], 0);
    expect_guards();
}

TEST_F(GuardedPlane, FillSpanOverwrites) {
    std::fill_n(plane(), plane_bytes, std::uint8_t{9});
    fill_span_plane(plane(), 1, 2, 0, 0);
    EXPECT_EQ(plane()[0], 9);
    EXPECT_EQ(plane()[1], 0);
    EXPECT_EQ(plane()[2], 0);
    EXPECT_EQ(plane()[3], 9);
}

// The span operations reach the plane the Surface names: the display memory,
// or a heap block, which the address checks of the test build fence exactly.
TEST(SpanOnSurface, WritesThePlaneTheSurfaceNames) {
    const pc::FarPointer block = pc::heap_get(plane_bytes);
    const Surface heap_surface = block.segment;
    std::uint8_t* const heap_plane = pc::plane_at(heap_surface);
    std::uint8_t* const screen = pc::plane_at(display_memory);
    std::fill_n(heap_plane, plane_bytes, std::uint8_t{0});
    std::fill_n(screen, plane_bytes, std::uint8_t{0});

    fill_span(310, 329, 10, 7, heap_surface);
    add_span(0, 319, 199, 200, heap_surface);
    add_span(0, 319, 199, 100, heap_surface);
    add_span(-100, 400, 199, 1, heap_surface);  // cut at both ends of the plane
    fill_span(5, 5, 0, 8, display_memory);

    for (std::int32_t i = 0; i < plane_bytes; ++i) {
        std::uint8_t want = 0;
        if (i >= 3510 && i <= 3529) want = 7;
        if (i >= 63680) want = 45;  // 200 + 100 + 1 modulo 256
        if (i >= 63580 && i < 63680) want = 1;
        ASSERT_EQ(heap_plane[i], want) << i;
        ASSERT_EQ(screen[i], i == 5 ? 8 : 0) << i;
    }
    pc::heap_free(block, plane_bytes);
}

}  // namespace
}  // namespace kalvorin
