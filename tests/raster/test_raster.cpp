// Scan conversion of quads: the edge walk into the edge table and the spans
// drawn from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "display/surface.h"
#include "pc/pc.h"
#include "pc_emulated/machine.h"
#include "raster/quad.h"

namespace kalvorin {
namespace {

struct Point {
    std::int16_t x, y;
};

struct RowSpan {
    std::int32_t row, from, to;  // columns from..to, running on past column 319
};

// A plane between two guard zones of a known pattern, each wider than any
// byte a 16-bit offset plus a 16-bit count reaches past the plane's ends, so
// that a byte written outside the plane shows as a changed guard byte, in
// every build. The emulated machine's plane_at hands back the plane it last
// found for a segment (machine.cached_plane); the fixture makes that plane
// the guarded one, for a segment the heap never gives.
class QuadScan : public ::testing::Test {
protected:
    static constexpr std::size_t guard_bytes = 72 * 1024;  // > 65,535 + 65,535 - 64,000
    static constexpr std::uint8_t guard_value = 0xCD;
    static constexpr Surface guarded_segment = 0x0010;

    void SetUp() override {
        memory_.assign(guard_bytes + plane_bytes + guard_bytes, guard_value);
        plane_ = memory_.data() + guard_bytes;
        emulated::machine.cached_segment = guarded_segment;
        emulated::machine.cached_plane = plane_;
        target_ = guarded_segment;
        ASSERT_EQ(pc::plane_at(target_), plane_);
        clear();
    }

    void TearDown() override {
        expect_guards_intact();
        emulated::machine.cached_segment = 0;
        emulated::machine.cached_plane = nullptr;
    }

    void clear() { std::fill_n(plane_, plane_bytes, std::uint8_t{0}); }

    // Both guard zones hold their pattern; the first changed byte of each is
    // named by its offset from pixel 0.
    void expect_guards_intact() const {
        const std::uint8_t* before = memory_.data();
        const std::uint8_t* after = plane_ + plane_bytes;
        const auto changed = [](std::uint8_t b) { return b != guard_value; };
        const std::uint8_t* first_before = std::find_if(before, before + guard_bytes, changed);
        const std::uint8_t* first_after = std::find_if(after, after + guard_bytes, changed);
        EXPECT_EQ(first_before, before + guard_bytes)
            << "byte " << first_before - plane_ << " written before the plane";
        EXPECT_EQ(first_after, after + guard_bytes) << "byte " << first_after - plane_ << " written after the plane";
    }

    void fill(const Point (&q)[4], std::uint8_t colour) {
        fill_quad(q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y, colour, target_);
    }
    void add(const Point (&q)[4], std::uint8_t colour) {
        add_quad(q[0].x, q[0].y, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y, colour, target_);
    }

    // How many of the spans (cut to the plane) cover each byte of it.
    static std::vector<int> coverage(const std::vector<RowSpan>& spans) {
        std::vector<int> covered(plane_bytes, 0);
        for (const RowSpan& s : spans) {
            for (std::int32_t i = std::max(s.row * 320 + s.from, 0); i <= std::min(s.row * 320 + s.to, plane_bytes - 1);
                 ++i) {
                ++covered[static_cast<std::size_t>(i)];
            }
        }
        return covered;
    }

    // Each byte that k >= 1 of the spans cover holds first + (k - 1) * step
    // (modulo 256), every other byte 0; returns the number of bytes covered.
    int expect_covered(const std::vector<RowSpan>& spans, std::uint8_t first, std::uint8_t step = 0) {
        const std::vector<int> covered = coverage(spans);
        int wrong = 0;
        int count = 0;
        for (std::int32_t i = 0; i < plane_bytes; ++i) {
            const int k = covered[static_cast<std::size_t>(i)];
            count += k > 0;
            const auto want = static_cast<std::uint8_t>(k == 0 ? 0 : first + (k - 1) * step);
            if (plane_[i] != want && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << i % 320 << ", " << i / 320 << ") holds " << int{plane_[i]}
                              << ", expected " << int{want};
            }
        }
        EXPECT_EQ(wrong, 0);
        return count;
    }

    // The plane holds value on the bytes of the spans and 0 everywhere else.
    int expect_picture(const std::vector<RowSpan>& spans, std::uint8_t value) { return expect_covered(spans, value); }

    std::uint8_t at(int x, int y) const { return plane_[y * 320 + x]; }

    Surface target_ = 0;
    std::uint8_t* plane_ = nullptr;

private:
    std::vector<std::uint8_t> memory_;
};

// Rows first..last, each from one column to another.
std::vector<RowSpan> rows(std::int32_t first, std::int32_t last, std::int32_t from, std::int32_t to) {
    std::vector<RowSpan> spans;
    for (std::int32_t r = first; r <= last; ++r) spans.push_back({r, from, to});
    return spans;
}

struct QuadCase {
    const char* name;
    Point quad[4];
    std::vector<RowSpan> spans;
    int pixels;  // -1: not counted
};

std::vector<QuadCase> quad_cases() {
    std::vector<QuadCase> cases = {
        {"square", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, rows(10, 20, 10, 20), 121},
        {"square reversed", {{10, 20}, {20, 20}, {20, 10}, {10, 10}}, rows(10, 20, 10, 20), 121},
        {"square from its third corner", {{20, 20}, {10, 20}, {10, 10}, {20, 10}}, rows(10, 20, 10, 20), 121},
        // The vertex (10, 3) is not reached: its edge walks 0, 3, 6, 9.
        {"triangle", {{0, 0}, {10, 3}, {0, 3}, {0, 3}}, {{0, 0, 0}, {1, 0, 3}, {2, 0, 6}, {3, 0, 9}}, 22},
        {"mirrored triangle",
         {{10, 0}, {0, 3}, {10, 3}, {10, 3}},
         {{0, 10, 10}, {1, 6, 10}, {2, 3, 10}, {3, 0, 10}},
         25},
        {"vertical line", {{5, 10}, {5, 20}, {5, 20}, {5, 10}}, rows(10, 20, 5, 5), 11},
        {"columns past 255", {{250, 0}, {260, 0}, {260, 10}, {250, 10}}, rows(0, 10, 250, 260), 121},
        {"four corners on one row", {{10, 50}, {20, 50}, {30, 50}, {40, 50}}, {}, 0},
        {"one point", {{7, 7}, {7, 7}, {7, 7}, {7, 7}}, {}, 0},
        // Outside the picture's rows: the edges are walked there but only
        // rows 0-199 are recorded and drawn.
        {"rows beyond both ends", {{10, -50}, {20, -50}, {20, 250}, {10, 250}}, rows(0, 199, 10, 20), 2200},
        {"above the picture", {{10, -30}, {20, -30}, {20, -5}, {10, -5}}, {}, 0},
        {"below the picture", {{10, 200}, {20, 200}, {20, 230}, {10, 230}}, {}, 0},
        {"past the last column and row",
         {{300, 190}, {511, 190}, {511, 199}, {300, 199}},
         rows(190, 199, 300, 511),
         -1},
    };
    // Zero area on a diagonal: one pixel per row.
    QuadCase diagonal{"diagonal", {{0, 0}, {10, 10}, {10, 10}, {0, 0}}, {}, 11};
    for (std::int32_t r = 0; r <= 10; ++r) diagonal.spans.push_back({r, r, r});
    cases.push_back(diagonal);
    // Concave: each row runs from its leftmost to its rightmost crossing, so
    // the notch is filled (row 2 crosses at 2, 4, 16, 18).
    QuadCase concave{"concave", {{0, 0}, {10, 5}, {20, 0}, {10, 10}}, {}, 121};
    for (std::int32_t r = 0; r <= 10; ++r) concave.spans.push_back({r, r, 20 - r});
    cases.push_back(concave);
    // The edge from (0, -10) is walked from row -10, so row 0 gets column 10.
    QuadCase above{"triangle cut at the top", {{0, -10}, {20, 10}, {0, 10}, {0, 10}}, {}, -1};
    for (std::int32_t r = 0; r <= 10; ++r) above.spans.push_back({r, 0, r + 10});
    cases.push_back(above);
    return cases;
}

TEST_F(QuadScan, FillQuadDrawsEachCase) {
    for (const QuadCase& c : quad_cases()) {
        SCOPED_TRACE(c.name);
        clear();
        fill(c.quad, 5);
        const int pixels = expect_picture(c.spans, 5);
        if (c.pixels >= 0) {
            EXPECT_EQ(pixels, c.pixels);
        }
    }
}

// The same pixels, each added to exactly once per call.
TEST_F(QuadScan, AddQuadCoversTheSamePixelsOncePerCall) {
    for (const QuadCase& c : quad_cases()) {
        SCOPED_TRACE(c.name);
        clear();
        add(c.quad, 5);
        add(c.quad, 7);
        expect_picture(c.spans, 12);
    }
}

TEST_F(QuadScan, SquareInEveryVertexOrder) {
    const Point corners[4] = {{10, 10}, {20, 10}, {20, 20}, {10, 20}};
    for (int start = 0; start < 4; ++start) {
        for (int step : {1, 3}) {
            SCOPED_TRACE(::testing::Message() << "start " << start << " step " << step);
            Point q[4];
            for (int i = 0; i < 4; ++i) q[i] = corners[(start + step * i) % 4];
            clear();
            fill(q, 9);
            EXPECT_EQ(expect_picture(rows(10, 20, 10, 20), 9), 121);
        }
    }
}

TEST_F(QuadScan, FillOverwritesWhatThePlaneHolds) {
    std::fill_n(plane_, plane_bytes, std::uint8_t{200});
    fill({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 3);
    EXPECT_EQ(at(10, 10), 3);
    EXPECT_EQ(at(20, 20), 3);
    EXPECT_EQ(at(9, 10), 200);
    EXPECT_EQ(at(21, 20), 200);
}

// Nothing of one call's outline survives into the next.
TEST_F(QuadScan, EveryCallStartsFromAnEmptyTable) {
    fill({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, 1);
    clear();
    fill({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 2);
    EXPECT_EQ(expect_picture(rows(10, 20, 10, 20), 2), 121);
}

// Two quads that share an edge both draw it: the shared column gets both.
TEST_F(QuadScan, AdditivePairSharesItsColumn) {
    add({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 3);
    add({{20, 10}, {30, 10}, {30, 20}, {20, 20}}, 6);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            int want = 0;
            if (y >= 10 && y <= 20) want = x >= 10 && x <= 19 ? 3 : x == 20 ? 9 : x >= 21 && x <= 30 ? 6 : 0;
            ASSERT_EQ(at(x, y), want) << "(" << x << ", " << y << ")";
        }
    }
}

TEST_F(QuadScan, AddWrapsModulo256) {
    add({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 200);
    add({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 100);
    EXPECT_EQ(expect_picture(rows(10, 20, 10, 20), 44), 121);
}

// Arguments far outside the picture: the walks end, only the plane's bytes
// are written, and they are the ones the 16-bit walk reaches. A column is
// kept times 128 in 16 bits and read unsigned, so it reads modulo 512
// (32767 as 511, -32768 as 0, 1000 as 488, -1000 as 24), and a row or column
// difference wraps (-32768 to 32767 is -1). Each row's span runs on into the
// next row past column 319, so a byte may be covered by two rows' spans:
// filled once, added to twice.
TEST_F(QuadScan, ExtremeQuadsStayInsideThePlane) {
    const std::int16_t lo = -32768;
    const std::int16_t hi = 32767;
    struct ExtremeCase {
        const char* name;
        Point quad[4];
        std::vector<RowSpan> spans;
    };
    // 65,535 rows tall: the long edge is walked as one row going up, a slope
    // of -1280 / 128 = -10 columns a row from column 0; the other edges
    // stay at column 0 or are horizontal.
    std::vector<RowSpan> wrapped_triangle;
    for (std::int32_t r = 0; r < 200; ++r) wrapped_triangle.push_back({r, 0, ((-10 * r) % 512 + 512) % 512});
    const ExtremeCase cases[] = {
        {"triangle 65,535 rows tall", {{0, lo}, {10, hi}, {0, hi}, {0, lo}}, wrapped_triangle},
        {"the whole 16-bit square", {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, rows(0, 199, 0, 511)},
        {"the whole square from its third corner", {{hi, hi}, {lo, hi}, {lo, lo}, {hi, lo}}, rows(0, 199, 0, 511)},
        // The edges from column -32768 to 32767 step -128 / 199 = 0 a row.
        {"crossed edges 65,535 columns wide", {{lo, 0}, {hi, 199}, {lo, 199}, {hi, 0}}, rows(0, 199, 0, 511)},
        {"columns -1000 to 1000", {{-1000, 10}, {1000, 10}, {1000, 190}, {-1000, 190}}, rows(10, 190, 24, 488)},
        {"one row beyond each end", {{0, -1}, {0, 200}, {hi, 200}, {hi, -1}}, rows(0, 199, 0, 511)},
        {"four corners at -32768", {{lo, lo}, {lo, lo}, {lo, lo}, {lo, lo}}, {}},
        // Every edge is horizontal: the row records no column.
        {"the last row out to 32767", {{319, 199}, {hi, 199}, {hi, 199}, {319, 199}}, {}},
    };
    for (const ExtremeCase& c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        fill(c.quad, 1);
        expect_covered(c.spans, 1);
        expect_guards_intact();
        add(c.quad, 2);
        expect_covered(c.spans, 3, 2);
        expect_guards_intact();
    }
}

// --- The edge walk ----------------------------------------------------------------

class EdgeWalk : public ::testing::Test {
protected:
    EdgeTable edge_table;

    void SetUp() override {
        for (EdgeRow& row : edge_table) row = {edge_empty_left, edge_empty_right};
    }

    void scan_edge(std::int16_t xa, std::int16_t ya, std::int16_t xb, std::int16_t yb) {
        kalvorin::scan_edge(edge_table, xa, ya, xb, yb);
    }

    // Rows first, first+1, ... record exactly these columns; every other row
    // is still empty.
    void expect_rows(std::int32_t first, const std::vector<std::int16_t>& columns) {
        std::int32_t r = 0;
        for (; r < first; ++r) expect_empty(r);
        for (const std::int16_t c : columns) {
            EXPECT_EQ(edge_table[r].left, c) << "row " << r;
            EXPECT_EQ(edge_table[r].right, c) << "row " << r;
            ++r;
        }
        for (; r < edge_table_rows; ++r) expect_empty(r);
    }

    void expect_empty(std::int32_t r) {
        EXPECT_EQ(edge_table[r].left, 32000) << "row " << r;
        EXPECT_EQ(edge_table[r].right, -32000) << "row " << r;
    }
};

struct EdgeCase {
    std::int16_t xa, ya, xb, yb;
    std::int32_t first_row;
    std::vector<std::int16_t> columns;
};

TEST_F(EdgeWalk, RecordsTheColumnOfEveryRow) {
    const std::vector<std::int16_t> wide = {250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260};
    const EdgeCase cases[] = {
        // Accumulator 32000 to 33280: read unsigned, the columns stay 256-260.
        {250, 0, 260, 10, 0, wide},
        {260, 10, 250, 0, 0, wide},  // walked from its upper end
        // 1280 / 3 = 426: the last row stops short of column 10.
        {0, 0, 10, 3, 0, {0, 3, 6, 9}},
        {10, 0, 0, 3, 0, {10, 6, 3, 0}},  // -426: 1280, 854, 428, 2
        {0, 3, 10, 0, 0, {10, 6, 3, 0}},
        {5, 10, 5, 14, 10, {5, 5, 5, 5, 5}},
        {-1, 20, -1, 22, 20, {511, 511, 511}},  // left of 0 reads 512 higher
        {40, 7, 90, 7, 0, {}},                  // horizontal: nothing recorded
        {0, -10, 20, 10, 0, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {3, 195, 3, 210, 195, {3, 3, 3, 3, 3}},
        {3, -40, 3, -1, 0, {}},
        {3, 200, 3, 400, 0, {}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "edge (" << c.xa << ", " << c.ya << ") - (" << c.xb << ", " << c.yb << ")");
        SetUp();
        scan_edge(c.xa, c.ya, c.xb, c.yb);
        expect_rows(c.first_row, c.columns);
    }
}

// Both comparisons are made on every row, so a row keeps the extremes of all
// the edges that reach it.
TEST_F(EdgeWalk, RowsKeepTheirLeftmostAndRightmostColumns) {
    scan_edge(50, 0, 50, 5);
    scan_edge(10, 2, 90, 2);  // horizontal, ignored
    scan_edge(30, 3, 70, 3);
    scan_edge(70, 3, 70, 4);
    scan_edge(20, 4, 20, 4);
    scan_edge(40, 4, 40, 6);
    const std::int16_t left[] = {50, 50, 50, 50, 40, 40, 40};
    const std::int16_t right[] = {50, 50, 50, 70, 70, 50, 40};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(edge_table[r].left, left[r]) << "row " << r;
        EXPECT_EQ(edge_table[r].right, right[r]) << "row " << r;
    }
    expect_empty(7);
}

// Edges taller than the picture, up to the whole 16-bit range of rows, end
// and record only rows 0-199.
TEST_F(EdgeWalk, TallEdgesEndAndRecordOnlyThePicture) {
    scan_edge(7, -32768, 7, 32767);
    scan_edge(9, 32767, 9, -32768);
    for (int r = 0; r < edge_table_rows; ++r) {
        EXPECT_EQ(edge_table[r].left, 7) << "row " << r;
        EXPECT_EQ(edge_table[r].right, 9) << "row " << r;
    }
    scan_edge(-32768, -32768, 32767, 32767);
    scan_edge(32767, -32768, -32768, 32767);
    for (int r = 0; r < edge_table_rows; ++r) {
        EXPECT_GE(edge_table[r].left, 0) << "row " << r;
        EXPECT_LE(edge_table[r].right, 511) << "row " << r;
    }
}

}  // namespace
}  // namespace kalvorin
