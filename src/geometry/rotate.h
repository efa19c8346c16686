// Rotation of one point by three whole-degree angles in 16-bit fixed point.
#pragma once

#include <cstdint>

namespace kalvorin {

// floor(t * v / 16384) reduced to 16 bits: t is a table value standing for
// t / 16384, v a coordinate. The product is floored, never truncated.
std::int16_t fixed_product(std::int16_t t, std::int16_t v);

// Turns (x, y, z) about the y axis by ay, then the x axis by ax, then the z
// axis by az (whole degrees, 0..360), into (rx, ry, rz).
void rotate_point(std::int16_t ax, std::int16_t ay, std::int16_t az, std::int16_t x, std::int16_t y, std::int16_t z,
                  std::int16_t& rx, std::int16_t& ry, std::int16_t& rz);

}  // namespace kalvorin
