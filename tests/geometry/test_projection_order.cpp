// The projection's order of operations beyond the demo's range. The factor
// 200 / (200 + z) is formed first, in double precision, and the coordinate is
// multiplied by it; for the demo's coordinates that equals rounding the exact
// quotient, but far outside them the factor's own rounding can decide.
#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/project.h"

namespace kalvorin {
namespace {

__extension__ typedef unsigned __int128 Wide;  // wide enough for the exact products

// The pair (-18995, 264): the exact quotient -18995 * 200 / 464 is -8187.5, a
// half, so a product formed first (-3799000, exact in a double) and divided
// gives -8188. The factor first: 200 / 464 = 25 / 58 is no double; the nearest
// one lies just below it, so the product lands just short of the half and
// rounds to -8187. The double arithmetic is redone here in integers.
TEST(ProjectionOrder, FactorFirstDecidesAHalfBeyondTheDemosRange) {
    // 25 / 58 lies in [1/4, 1/2): its double is m / 2^54 with m of 53 bits,
    // m the nearest integer to 25 * 2^54 / 58.
    const Wide scaled = Wide{25} << 55;  // 25 * 2^54, doubled to round
    const Wide m = (scaled / 58 + 1) / 2;
    ASSERT_GE(m, Wide{1} << 52);
    ASSERT_LT(m, Wide{1} << 53);
    ASSERT_LT(m * 58, Wide{25} << 54);  // below 25 / 58

    // 18995 * m / 2^54 lies in [4096, 8192): its double is q / 2^40, q the
    // nearest integer to 18995 * m / 2^14. The half 8187.5 is 16375 * 2^39.
    const Wide product = Wide{18995} * m;
    const Wide q = (product + (Wide{1} << 13)) >> 14;
    ASSERT_NE(product & ((Wide{1} << 14) - 1), Wide{1} << 13);  // no tie to break
    ASSERT_LT(q, Wide{16375} << 39);                            // below the half: rounds to 8187

    EXPECT_EQ(project_x(-18995, 264), -8187 + 160);
    EXPECT_EQ(project_y(-18995, 264), -8187 + 100);
    EXPECT_EQ(project_x(18995, 264), 8187 + 160);
    EXPECT_EQ(project_y(18995, 264), 8187 + 100);
}

}  // namespace
}  // namespace kalvorin
