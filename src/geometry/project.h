// Perspective projection onto the 320x200 picture, viewer at z = -200.
#pragma once

#include <cstdint>

namespace kalvorin {

// The viewer's distance in front of the plane z = 0, which is drawn at scale
// 1: the eye stands at z = -viewer_distance on the axis through the
// picture's centre.
inline constexpr std::int16_t viewer_distance = 200;
inline constexpr std::int16_t centre_column = 160;
inline constexpr std::int16_t centre_row = 100;

// Column of a point with coordinate x at depth z: x * 200 / (200 + z) + 160,
// rounded, halves away from zero. z = -200 stops the program with run-time
// error 200 (division by zero).
std::int16_t project_x(std::int16_t x, std::int16_t z);

// Row of a point with coordinate y at depth z: the same with centre 100.
std::int16_t project_y(std::int16_t y, std::int16_t z);

}  // namespace kalvorin
