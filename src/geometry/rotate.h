// Rotation of one point by three whole-degree angles in 16-bit fixed point.
#pragma once

#include <cstdint>

namespace kalvorin {

// floor(t * v / 16384) reduced to 16 bits: t is a table value standing for
// t / 16384, v a coordinate. The product is floored, never truncated.
std::int16_t fixed_product(std::int16_t t, std::int16_t v);

// Every product and sum of one point's rotation, in the order they are
// formed. Each product is fixed_product of a table value and a coordinate.
struct RotationSteps {
    // About the y axis: cos*x, sin*z, (-sin)*x, cos*z; x1 = the first two
    // added, z1 = the last two added.
    std::int16_t y_products[4];
    std::int16_t x1;
    std::int16_t z1;
    // About the x axis, unless ax is 0: cos*y1, sin*z1, sin*y1, cos*z1;
    // y2 = the first less the second, z2 = the last two added. Without the
    // turn the products are 0, y2 is y and z2 is z1.
    bool x_turned;
    std::int16_t x_products[4];
    std::int16_t y2;
    std::int16_t z2;
    // About the z axis, unless az is 0: cos*x1, sin*y2, sin*x1, cos*y2;
    // x3 = the first less the second, y3 = the last two added. Without the
    // turn the products are 0, x3 is x1 and y3 is y2.
    bool z_turned;
    std::int16_t z_products[4];
    std::int16_t x3;
    std::int16_t y3;
};

// The rotation of rotate_point, every step of it kept in steps; the rotated
// point is (x3, y3, z2).
void rotate_point_steps(std::int16_t ax, std::int16_t ay, std::int16_t az, std::int16_t x, std::int16_t y,
                        std::int16_t z, RotationSteps& steps);

// Turns (x, y, z) about the y axis by ay, then the x axis by ax, then the z
// axis by az (whole degrees, 0..360), into (rx, ry, rz).
void rotate_point(std::int16_t ax, std::int16_t ay, std::int16_t az, std::int16_t x, std::int16_t y, std::int16_t z,
                  std::int16_t& rx, std::int16_t& ry, std::int16_t& rz);

}  // namespace kalvorin
