// Rounding of floating-point values to integers.
#pragma once

#include <cstdint>

namespace kalvorin {

// The nearest integer to v, a value exactly halfway between two integers going
// to the one of larger magnitude. Independent of the floating-point rounding
// mode and of the maths library. v must lie within the range of int32_t.
std::int32_t round_half_away(double v);

}  // namespace kalvorin
