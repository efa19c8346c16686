// Fixed-point sine and cosine of every whole degree, 14 fraction bits.
#pragma once

#include <cstdint>

namespace kalvorin {

// One degree's sine and cosine, each the value times 16384, rounded.
struct TrigEntry {
    std::int16_t sine;
    std::int16_t cosine;
};

// Entries for the whole degrees 0 to 360 inclusive (entry 360 equals entry 0).
using TrigTable = TrigEntry[361];

// Written once by build_trig_table, read-only afterwards.
extern TrigTable trig_table;

// (degrees * pi) / 180: the product with pi first, then the quotient.
double degrees_to_radians(double degrees);

// Fills all 361 entries of trig_table, in double precision, halves rounded
// away from zero.
void build_trig_table();

}  // namespace kalvorin
