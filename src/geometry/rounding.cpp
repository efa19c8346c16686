// Rounding of floating-point values to integers, halves away from zero.
//
// Only a conversion that truncates towards zero and exact comparisons are
// used, so the result does not depend on the floating-point rounding mode and
// no maths library routine is needed.
#include "geometry/rounding.h"

namespace kalvorin {

std::int32_t round_half_away(double v) {
    // The cast truncates towards zero whatever the rounding mode; for any v in
    // the range of int32_t it is defined. v - whole is the fraction dropped,
    // and that subtraction is exact for every double of this magnitude.
    const std::int32_t whole = static_cast<std::int32_t>(v);
    const double fraction = v - static_cast<double>(whole);
    if (fraction >= 0.5) {
        return whole + 1;  // v >= 0.5 here, so whole < INT32_MAX
    }
    if (fraction <= -0.5) {
        return whole - 1;  // v <= -0.5 here, so whole > INT32_MIN
    }
    return whole;
}

}  // namespace kalvorin
