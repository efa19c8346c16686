// The fixed-point sine and cosine table, built once at start-up.
#include "geometry/trig.h"

#include <cmath>
#include <numbers>

#include "geometry/int16.h"
#include "geometry/rounding.h"

namespace kalvorin {

TrigTable trig_table;

namespace {

constexpr double pi = std::numbers::pi;

// One fixed-point table value: f times 16384 (exact in binary floating point),
// rounded halves away from zero. |f| <= 1, so the value lies in -16384..16384.
std::int16_t to_fixed(double f) { return wrap16(round_half_away(f * 16384.0)); }

}  // namespace

double degrees_to_radians(double degrees) { return (degrees * pi) / 180.0; }

void build_trig_table() {
    for (int i = 0; i <= 360; ++i) {
        const double degrees = static_cast<double>(i);
        trig_table[i].sine = to_fixed(std::sin(degrees_to_radians(degrees)));
        // The cosine as the sine of the complementary angle; a library cosine
        // yields the same entries.
        trig_table[i].cosine = to_fixed(std::sin(pi / 2.0 - degrees_to_radians(degrees)));
    }
}

}  // namespace kalvorin
