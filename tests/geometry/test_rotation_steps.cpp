// The steps of one point's rotation: each product and sum, worked out here
// from a table of rounded sines and floored products in plain ints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "geometry/rotate.h"
#include "geometry/trig.h"

namespace kalvorin {
namespace {

// sin(degrees) * 16384, rounded halves away from zero (std::round).
int table_sine(int degrees) { return static_cast<int>(std::round(std::sin(degrees * std::numbers::pi / 180) * 16384)); }
// The complement turns angles above 90 into negative arguments: 180 becomes sin(-90), giving
// -16384.
int table_cosine(int degrees) { return table_sine(90 - degrees); }

// floor(t * v / 16384) read in 16 bits.
int product(int t, int v) {
    const long long p = static_cast<long long>(t) * v;
    // Integer division truncates towards zero, so a negative p is negated, divided rounding up and
    // negated back: p = -1 gives -(16384 / 16384) = -1, not 0.
    const long long q = p >= 0 ? p / 16384 : -((-p + 16383) / 16384);
    // Only the low 16 bits count: -16384 times -32768 gives q = 32768, which becomes -32768.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(q & 0xFFFF));
}

struct StepCase {
    std::int16_t ax, ay, az, x, y, z;
};

TEST(RotationSteps, EveryProductAndSumIsTheFlooredFixedPointStep) {
    build_trig_table();
    // Rows with a zero ax or az cover the skipped turns; the others turn about all three axes.
    const StepCase cases[] = {
        {0, 0, 0, 50, -50, 50},       {2, 4, 1, -50, -50, -50},   {30, 0, 0, 0, 50, 50},       {0, 0, 90, 50, 0, 0},
        {246, 132, 123, 50, 50, -50}, {359, 1, 181, -50, 50, 50}, {90, 180, 270, 50, -50, 50},
    };
    for (const StepCase& c : cases) {
        RotationSteps s{};
        rotate_point_steps(c.ax, c.ay, c.az, c.x, c.y, c.z, s);
        const int sy = table_sine(c.ay), cy = table_cosine(c.ay);
        EXPECT_EQ(s.y_products[0], product(cy, c.x));
        EXPECT_EQ(s.y_products[1], product(sy, c.z));
        // The sine is negated before flooring: for ay 4 and x -50 this is floor(3.49) = 3, while
        // -product(sy, c.x) would be 4.
        EXPECT_EQ(s.y_products[2], product(-sy, c.x));
        EXPECT_EQ(s.y_products[3], product(cy, c.z));
        const int x1 = product(cy, c.x) + product(sy, c.z);
        const int z1 = product(-sy, c.x) + product(cy, c.z);
        EXPECT_EQ(s.x1, x1);
        EXPECT_EQ(s.z1, z1);

        EXPECT_EQ(s.x_turned, c.ax != 0);
        int y2 = c.y, z2 = z1;
        if (c.ax != 0) {
            const int sx = table_sine(c.ax), cx = table_cosine(c.ax);
            EXPECT_EQ(s.x_products[1], product(sx, z1));
            y2 = product(cx, c.y) - product(sx, z1);
            // Needs c.y, not the y2 just computed: for (0, 50, 50) at ax 30, y2 is 43 - 25 = 18
            // and z2 is 25 + 43 = 68; with y2 it would be 52.
            z2 = product(sx, c.y) + product(cx, z1);
        }
        EXPECT_EQ(s.y2, y2);
        EXPECT_EQ(s.z2, z2);

        EXPECT_EQ(s.z_turned, c.az != 0);
        int x3 = x1, y3 = y2;
        if (c.az != 0) {
            const int sz = table_sine(c.az), cz = table_cosine(c.az);
            EXPECT_EQ(s.z_products[0], product(cz, x1));
            x3 = product(cz, x1) - product(sz, y2);
            y3 = product(sz, x1) + product(cz, y2);
        }
        EXPECT_EQ(s.x3, x3);
        EXPECT_EQ(s.y3, y3);

        // rotate_point gives the last step's coordinates.
        std::int16_t rx, ry, rz;
        rotate_point(c.ax, c.ay, c.az, c.x, c.y, c.z, rx, ry, rz);
        EXPECT_EQ(rx, s.x3);
        EXPECT_EQ(ry, s.y3);
        // The turn about z leaves z alone, so z2 is already final.
        EXPECT_EQ(rz, s.z2);
    }
}

}  // namespace
}  // namespace kalvorin
