// The main routine: title screen, the solid part, the glenz part, shutdown.
#pragma once

#include <cstdint>

namespace kalvorin {

// The rotation angles in whole degrees, 0-359 after every step.
extern std::int16_t angle_x;
extern std::int16_t angle_y;
extern std::int16_t angle_z;

// The angles of the first frame of the solid part.
inline constexpr std::int16_t start_angle_x = 0;
inline constexpr std::int16_t start_angle_y = 0;
inline constexpr std::int16_t start_angle_z = 0;

// Steps the angles for the next frame: x by 2, y by 4, z by 1 degree.
void advance_angles();

// Clears the text screen and writes the title text.
void write_title();

// Runs the whole program and returns when it ends normally (exit code 0).
void run_demo();

}  // namespace kalvorin
