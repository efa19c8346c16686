// Perspective projection: the viewer stands at z = -200 looking towards +z,
// the plane z = 0 is drawn at scale 1 and the origin lands on (160, 100).
#include "geometry/project.h"

#include "geometry/int16.h"
#include "geometry/rounding.h"
#include "pc/pc.h"

namespace kalvorin {

namespace {

// The rounded offset of coordinate v from the centre at depth z, plus the
// centre, reduced to 16 bits.
std::int16_t project(std::int16_t v, std::int16_t z, std::int16_t centre) {
    // The divisor as the machine forms it: -200 - z in 16 bits. It is 0 for
    // z = -200 alone, and that stops the program like any division by zero.
    const std::int16_t d = sub16(neg16(viewer_distance), z);
    if (d == 0) {
        pc::division_by_zero();
    }
    // The factor first, then the product: 200 / (200 + z).
    const double factor = -static_cast<double>(viewer_distance) / static_cast<double>(d);
    // |d| >= 1, so |factor| <= 200 and |v * factor| <= 32768 * 200, well
    // inside int32_t, whatever the depth (also behind the viewer, where the
    // factor is negative, and where -200 - z has wrapped).
    const std::int32_t n = round_half_away(static_cast<double>(v) * factor);
    return wrap16(n + centre);
}

}  // namespace

std::int16_t project_x(std::int16_t x, std::int16_t z) { return project(x, z, centre_column); }

std::int16_t project_y(std::int16_t y, std::int16_t z) { return project(y, z, centre_row); }

}  // namespace kalvorin
