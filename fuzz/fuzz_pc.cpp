// The PC services that the drawing and geometry code calls, for the fuzz
// targets that are linked without the emulated machine: every Surface names
// the current guarded plane, and the division-by-zero stop throws so the
// target can tell it happened.
#include "fuzz/guarded_plane.h"
#include "pc/pc.h"

namespace kalvorin::fuzz {
GuardedPlane* current_plane = nullptr;
}  // namespace kalvorin::fuzz

namespace kalvorin::pc {

std::uint8_t* plane_at(std::uint16_t) { return fuzz::current_plane->pixels; }

void division_by_zero() { throw fuzz::DivisionStop{}; }

}  // namespace kalvorin::pc
