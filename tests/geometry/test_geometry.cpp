// The trigonometric table, fixed-point rotation, rounding and projection.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include <unistd.h>

#include "geometry/int16.h"
#include "geometry/project.h"
#include "geometry/rotate.h"
#include "geometry/rounding.h"
#include "geometry/trig.h"
#include "front_ends/null/null_front_end.h"
#include "pc_emulated/machine.h"

namespace kalvorin {
namespace {

class SineTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_trig_table(); }
    static int sine(int i) { return trig_table[i].sine; }
    static int cosine(int i) { return trig_table[i].cosine; }
};

TEST_F(SineTable, TellingRows) {
    struct Row {
        int degree, sine, cosine;
    };
    // clang-format off
    const Row rows[] = {
        {0, 0, 16384},      {1, 286, 16382},     {2, 572, 16374},   {21, 5872, 15296},
        {30, 8192, 14189},  {45, 11585, 11585},  {60, 14189, 8192}, {89, 16382, 286},
        {90, 16384, 0},     {180, 0, -16384},    {270, -16384, 0},  {359, -286, 16382},
        {360, 0, 16384},
    };
    // clang-format on
    for (const Row& r : rows) {
        EXPECT_EQ(sine(r.degree), r.sine) << "degree " << r.degree;
        EXPECT_EQ(cosine(r.degree), r.cosine) << "degree " << r.degree;
    }
}

TEST_F(SineTable, SymmetriesHoldOverTheWholeTable) {
    for (int i = 0; i <= 360; ++i) {
        if (i <= 90) {
            EXPECT_EQ(sine(i), cosine(90 - i)) << i;
        }
        if (i <= 180) {
            EXPECT_EQ(sine(180 - i), sine(i)) << i;
        }
        if (i + 180 <= 360) {
            EXPECT_EQ(sine(i + 180), -sine(i)) << i;
        }
        EXPECT_EQ(cosine(360 - i), cosine(i)) << i;
        if (i + 90 <= 360) {
            EXPECT_EQ(cosine(i), sine(i + 90)) << i;
        }
    }
}

TEST_F(SineTable, FullMagnitudeOnlyOnTheAxes) {
    for (int i = 0; i <= 360; ++i) {
        EXPECT_LE(std::abs(sine(i)), 16384) << i;
        EXPECT_LE(std::abs(cosine(i)), 16384) << i;
        EXPECT_EQ(std::abs(sine(i)) == 16384, i == 90 || i == 270) << i;
        EXPECT_EQ(std::abs(cosine(i)) == 16384, i == 0 || i == 180 || i == 360) << i;
    }
}

// Each entry is the nearest integer to the exact value, evaluated here in
// long double through the library cosine. No entry is nearer to a half than
// 0.00048 (the nearest is 16384 * sin 21 = 5871.50049).
TEST_F(SineTable, EveryEntryIsTheNearestInteger) {
    const long double pi = std::numbers::pi_v<long double>;
    for (int i = 0; i <= 360; ++i) {
        const long double r = static_cast<long double>(i) * pi / 180.0L;
        EXPECT_LT(std::fabs(16384.0L * std::sin(r) - sine(i)), 0.5L - 0.00048L) << i;
        EXPECT_LT(std::fabs(16384.0L * std::cos(r) - cosine(i)), 0.5L - 0.00048L) << i;
    }
}

TEST(DegreesToRadians, IsTheProductWithPiOverOneHundredEighty) {
    EXPECT_EQ(degrees_to_radians(0.0), 0.0);
    EXPECT_EQ(degrees_to_radians(180.0), std::numbers::pi);
    EXPECT_EQ(degrees_to_radians(360.0), 2.0 * std::numbers::pi);
    EXPECT_EQ(degrees_to_radians(21.0), (21.0 * std::numbers::pi) / 180.0);
}

TEST(RoundHalfAway, HalvesGoAwayFromZero) {
    struct Case {
        double v;
        std::int32_t expected;
    };
    // clang-format off
    const Case cases[] = {
        {0.0, 0}, {-0.0, 0}, {0.5, 1}, {-0.5, -1}, {1.5, 2}, {-1.5, -2}, {2.5, 3}, {-2.5, -3},
        {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {2.4999999999999996, 2},
        {1.0000000000000002, 1}, {-0.9999999999999999, -1}, {5871.50049, 5872}, {22.5, 23},
        {-22.5, -23}, {66.666666666666671, 67}, {6553600.0, 6553600}, {-6553599.5, -6553600},
        {2147483646.5, 2147483647}, {2147483647.0, 2147483647}, {-2147483647.5, -2147483648},
        {-2147483648.0, -2147483647 - 1},
    };
    // clang-format on
    const int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const int saved = std::fegetround();
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        for (const Case& c : cases) {
            EXPECT_EQ(round_half_away(c.v), c.expected) << "v " << c.v << " mode " << mode;
        }
    }
    std::fesetround(saved);
}

// floor(p / 16384) for the exact product p, computed by integer division
// corrected towards minus infinity.
std::int32_t floored_quotient(std::int32_t p) {
    std::int32_t q = p / 16384;
    if (p % 16384 != 0 && p < 0) --q;
    return q;
}

TEST(FixedProduct, FloorsTheExactProductOverTheWholeCoordinateRange) {
    const std::int16_t table_values[] = {-16384, -11585, -5872, -286, -1, 0, 1, 286, 5871, 8192, 14189, 16383, 16384};
    for (std::int16_t t : table_values) {
        for (std::int32_t v = -32768; v <= 32767; ++v) {
            const auto v16 = static_cast<std::int16_t>(v);
            const std::int32_t q = floored_quotient(t * v);
            ASSERT_EQ(fixed_product(t, v16), wrap16(q)) << "t " << t << " v " << v;
        }
    }
}

TEST(FixedProduct, TellingValues) {
    EXPECT_EQ(fixed_product(1, -1), -1);  // floored, not truncated towards zero
    EXPECT_EQ(fixed_product(286, 1), 0);
    EXPECT_EQ(fixed_product(-286, 1), -1);
    EXPECT_EQ(fixed_product(16384, -32768), -32768);
    EXPECT_EQ(fixed_product(16384, 32767), 32767);
    EXPECT_EQ(fixed_product(-16384, -32768), -32768);  // 32768 wraps
    EXPECT_EQ(fixed_product(-16384, 32767), -32767);
}

class PointRotation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_trig_table(); }
};

struct Rotation {
    std::int16_t ax, ay, az, x, y, z;
    std::int16_t rx, ry, rz;
};

TEST_F(PointRotation, FloorsEachProductAndWrapsAt16Bits) {
    // clang-format off
    const Rotation cases[] = {
        {0, 0, 0, 17, -5, 33, 17, -5, 33},
        {0, 90, 0, 50, 0, 0, 0, 0, -50},
        {90, 0, 0, 0, 50, 0, 0, 0, 50},
        {0, 0, 90, 50, 0, 0, 0, 50, 0},
        {0, 1, 0, 50, 0, 0, 49, 0, -1},    // flooring is not symmetric
        {0, 1, 0, -50, 0, 0, -50, 0, 0},
        {0, 1, 0, 1, 0, 0, 0, 0, -1},      // sine negated before the product
        {0, 45, 0, 50, 0, 50, 70, 0, -1},
        {30, 0, 0, 0, 50, 50, 0, 18, 68},
        {2, 4, 1, -50, -50, -50, -53, -49, -49},
        {0, 180, 0, -32768, 0, 0, -32768, 0, 0},  // 32768 wraps to -32768
    };
    // clang-format on
    for (const Rotation& c : cases) {
        std::int16_t rx = 1111, ry = 2222, rz = 3333;
        rotate_point(c.ax, c.ay, c.az, c.x, c.y, c.z, rx, ry, rz);
        EXPECT_EQ(rx, c.rx) << c.ax << ' ' << c.ay << ' ' << c.az << " (" << c.x << ',' << c.y << ',' << c.z << ')';
        EXPECT_EQ(ry, c.ry) << c.ax << ' ' << c.ay << ' ' << c.az << " (" << c.x << ',' << c.y << ',' << c.z << ')';
        EXPECT_EQ(rz, c.rz) << c.ax << ' ' << c.ay << ' ' << c.az << " (" << c.x << ',' << c.y << ',' << c.z << ')';
    }
}

TEST_F(PointRotation, ZeroAnglesLeaveAnyPointUnchanged) {
    const std::int16_t coords[] = {-32768, -32767, -50, -1, 0, 1, 50, 32766, 32767};
    for (std::int16_t x : coords)
        for (std::int16_t y : coords)
            for (std::int16_t z : coords) {
                std::int16_t rx, ry, rz;
                rotate_point(0, 0, 0, x, y, z, rx, ry, rz);
                ASSERT_EQ(rx, x);
                ASSERT_EQ(ry, y);
                ASSERT_EQ(rz, z);
                rotate_point(360, 360, 360, x, y, z, rx, ry, rz);
                ASSERT_EQ(rx, x);
                ASSERT_EQ(ry, y);
                ASSERT_EQ(rz, z);
            }
}

// Each step works from its own inputs: the z of the x-axis step comes from the
// y before that step, checked against the step written out by hand.
TEST_F(PointRotation, StepsUseTheirOwnInputs) {
    const std::int16_t s = trig_table[30].sine, c = trig_table[30].cosine;
    const std::int16_t y1 = 50, z1 = 50;
    const int y2 = (c * y1 >> 14) - (s * z1 >> 14);
    const int z2 = (s * y1 >> 14) + (c * z1 >> 14);
    std::int16_t rx, ry, rz;
    rotate_point(30, 0, 0, 0, y1, z1, rx, ry, rz);
    EXPECT_EQ(ry, y2);
    EXPECT_EQ(rz, z2);
}

// An angle outside 0..360 is read modulo 360 instead of outside the table.
TEST_F(PointRotation, AnglesOutsideTheTableAreTakenModulo360) {
    const std::int16_t other[][2] = {{361, 1}, {-1, 359}, {-360, 0}, {720, 0}, {32767, 7}, {-32768, 352}};
    for (const auto& pair : other) {
        std::int16_t ax, ay, az, bx, by, bz;
        rotate_point(pair[0], pair[0], pair[0], 17, -40, 29, ax, ay, az);
        rotate_point(pair[1], pair[1], pair[1], 17, -40, 29, bx, by, bz);
        EXPECT_EQ(ax, bx) << pair[0];
        EXPECT_EQ(ay, by) << pair[0];
        EXPECT_EQ(az, bz) << pair[0];
    }
}

TEST(Project, ScalesByTwoHundredOverTheDistanceAndRounds) {
    struct Case {
        std::int16_t v, z;
        std::int16_t x, y;
    };
    // clang-format off
    const Case cases[] = {
        {50, 0, 210, 150},   {-50, 0, 110, 50},   {50, 50, 200, 140}, {-50, 50, 120, 60},
        {50, -50, 227, 167}, {-50, -50, 93, 33},  {27, 40, 183, 123}, {-27, 40, 137, 77},
        {14, 24, 173, 113},  {-14, 24, 147, 87},  {88, -87, 316, 256}, {-88, -87, 4, -56},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(project_x(c.v, c.z), c.x) << c.v << ", " << c.z;
        EXPECT_EQ(project_y(c.v, c.z), c.y) << c.v << ", " << c.z;
    }
}

TEST(Project, OriginLandsOnTheCentreAtEveryDepth) {
    for (std::int32_t z = -32768; z <= 32767; ++z) {
        if (z == -200) continue;
        const auto z16 = static_cast<std::int16_t>(z);
        ASSERT_EQ(project_x(0, z16), 160) << z;
        ASSERT_EQ(project_y(0, z16), 100) << z;
    }
}

// a / b rounded to the nearest integer, halves away from zero, in integers.
std::int64_t rounded_quotient(std::int64_t a, std::int64_t b) {
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const std::int64_t magnitude = ((a < 0 ? -a : a) * 2 + b) / (2 * b);
    return a < 0 ? -magnitude : magnitude;
}

// Against the exact quotient x * 200 / (200 + z), rounded in integers.
TEST(Project, MatchesExactRationalRoundingWithinOneHundred) {
    int halves = 0;
    for (int z = -100; z <= 100; ++z) {
        for (int v = -100; v <= 100; ++v) {
            const std::int64_t q = rounded_quotient(v * 200, 200 + z);
            if ((v * 200 * 2) % (200 + z) == 0 && (v * 200) % (200 + z) != 0) ++halves;
            const auto v16 = static_cast<std::int16_t>(v), z16 = static_cast<std::int16_t>(z);
            ASSERT_EQ(project_x(v16, z16), q + 160) << v << ", " << z;
            ASSERT_EQ(project_y(v16, z16), q + 100) << v << ", " << z;
        }
    }
    EXPECT_EQ(halves, 174);
}

// Far from the picture, behind the viewer and where -200 - z wraps in 16 bits,
// the factor stays within +-200 and the result is the rounded quotient reduced
// to 16 bits.
TEST(Project, ExtremeArgumentsGiveTheWrappedQuotient) {
    struct Case {
        std::int16_t v, z;
        std::int16_t x;
    };
    // clang-format off
    const Case cases[] = {
        {32767, -199, -40},      // factor 200: 6553400 + 160, reduced
        {-32768, -199, 160},     // -6553600 is a multiple of 65536
        {32767, -201, 360},      // factor -200
        {-32768, 0, -32608},     // -32768 + 160, reduced
        {100, -300, -40},        // behind the viewer: mirrored through the centre
        {-32768, -32768, 361},   // -200 - z = 32568
        {32767, 32567, 360},     // -200 - z = -32767
        {32767, 32568, 360},     // -200 - z = -32768
        {32767, 32569, -40},     // -200 - z wraps to 32767
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(project_x(c.v, c.z), c.x) << c.v << ", " << c.z;
    }
    const std::int16_t coords[] = {-32768, -32767, -1, 1, 32767};
    for (std::int16_t v : coords) {
        for (std::int32_t z = -32768; z <= 32767; ++z) {
            if (z == -200) continue;
            const auto z16 = static_cast<std::int16_t>(z);
            const std::int64_t d = sub16(-200, z16);
            const std::int64_t q = rounded_quotient(-200 * std::int64_t{v}, d);
            ASSERT_EQ(project_x(v, z16), wrap16(static_cast<std::int32_t>(q + 160))) << v << ", " << z;
        }
    }
}

// A machine that only knows how to stop: the run-time error report goes to
// standard output, which the death test reads through standard error.
void project_at_the_viewer(bool column) {
    static front_ends::NullFrontEnd front_end;
    emulated::power_on(front_end);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (column) {
        project_x(1, -200);
    } else {
        project_y(1, -200);
    }
    std::_Exit(0);  // not reached: the division has stopped the program
}

TEST(ProjectDeathTest, DepthOfTheViewerStopsWithRunTimeError200) {
    EXPECT_EXIT(project_at_the_viewer(true), ::testing::ExitedWithCode(200), "Runtime error 200 at ");
    EXPECT_EXIT(project_at_the_viewer(false), ::testing::ExitedWithCode(200), "Runtime error 200 at ");
}

}  // namespace
}  // namespace kalvorin
