// rotate_point, project_x and project_y over the whole 16-bit domain.
//
// Input: ax ay az x y z, then v w (16-bit little-endian). No input may cause
// undefined behaviour, and the results are checked against a separate
// calculation in 64-bit integers:
//   - rotate_point: every product floored on its own and every sum wrapped to
//     16 bits, with angles outside 0..360 taken modulo 360;
//   - project_x(v, w) and project_y(v, w): the exact quotient v*200/(200+w),
//     with 200+w formed as the 16-bit -200-w, rounded half away from zero; the
//     program stops (run-time error 200) for w = -200 and only then. Double
//     precision meets the exact rounding everywhere except beside a half; a
//     result may be off by one only there, never for coordinates and depths
//     within -100..100.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_input.h"
#include "fuzz/guarded_plane.h"
#include "geometry/project.h"
#include "geometry/rotate.h"
#include "geometry/trig.h"

namespace {

using namespace kalvorin;

std::int64_t wrap(std::int64_t v) { return ((v % 65536 + 65536 + 32768) % 65536) - 32768; }

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t product(std::int64_t t, std::int64_t v) { return wrap(floor_div(t * v, 16384)); }

struct Point {
    std::int64_t x, y, z;
};

const TrigEntry& entry(std::int64_t angle) {
    return trig_table[angle >= 0 && angle <= 360 ? angle : ((angle % 360) + 360) % 360];
}

Point reference_rotation(std::int64_t ax, std::int64_t ay, std::int64_t az, Point p) {
    const TrigEntry& ey = entry(ay);
    const std::int64_t x1 = wrap(product(ey.cosine, p.x) + product(ey.sine, p.z));
    const std::int64_t y1 = p.y;
    const std::int64_t z1 = wrap(product(-ey.sine, p.x) + product(ey.cosine, p.z));
    std::int64_t y2 = y1, z2 = z1;
    if (ax != 0) {
        const TrigEntry& ex = entry(ax);
        y2 = wrap(product(ex.cosine, y1) - product(ex.sine, z1));
        z2 = wrap(product(ex.sine, y1) + product(ex.cosine, z1));
    }
    std::int64_t x3 = x1, y3 = y2;
    if (az != 0) {
        const TrigEntry& ez = entry(az);
        x3 = wrap(product(ez.cosine, x1) - product(ez.sine, y2));
        y3 = wrap(product(ez.sine, x1) + product(ez.cosine, y2));
    }
    return {x3, y3, z2};
}

void check_projection(std::int16_t v, std::int16_t w, bool is_x) {
    const int centre = is_x ? 160 : 100;
    std::int16_t result = 0;
    bool stopped = false;
    try {
        result = is_x ? project_x(v, w) : project_y(v, w);
    } catch (const fuzz::DivisionStop&) {
        stopped = true;
    }
    if (stopped != (w == -200)) fuzz::fail("project(%d, %d): stop %d", v, w, stopped);
    if (stopped) return;

    // v * 200 / (200 + w) = -200 * v / d with d = -200 - w in 16 bits.
    const std::int64_t d = wrap(-200 - std::int64_t{w});
    std::int64_t numerator = -200 * std::int64_t{v};
    std::int64_t denominator = d;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const std::int64_t magnitude = std::llabs(numerator);
    const std::int64_t twice_remainder = 2 * (magnitude % denominator);  // 0 .. 2*denominator - 2
    std::int64_t rounded = magnitude / denominator + (twice_remainder >= denominator ? 1 : 0);
    if (numerator < 0) rounded = -rounded;
    const std::int64_t expected = wrap(rounded + centre);
    if (result == expected) return;

    // Beside a half (within a millionth of it) double precision may land on
    // the other side; never within -100..100, and never by more than one.
    const bool small = std::abs(v) <= 100 && std::abs(w) <= 100;
    const bool near_half = std::llabs(twice_remainder - denominator) * 1000000 <= 2 * denominator;
    if (small || !near_half || std::llabs(wrap(result - expected)) != 1)
        fuzz::fail("project_%c(%d, %d) = %d, not %lld", is_x ? 'x' : 'y', v, w, result,
                   static_cast<long long>(expected));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    build_trig_table();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::int16_t ax = in.i16(), ay = in.i16(), az = in.i16();
    const std::int16_t x = in.i16(), y = in.i16(), z = in.i16();
    const std::int16_t v = in.i16(), w = in.i16();

    std::int16_t rx = 0, ry = 0, rz = 0;
    rotate_point(ax, ay, az, x, y, z, rx, ry, rz);
    const Point expected = reference_rotation(ax, ay, az, {x, y, z});
    if (rx != expected.x || ry != expected.y || rz != expected.z)
        fuzz::fail("rotate_point(%d, %d, %d, %d, %d, %d) = (%d, %d, %d), not (%lld, %lld, %lld)", ax, ay, az, x, y, z,
                   rx, ry, rz, static_cast<long long>(expected.x), static_cast<long long>(expected.y),
                   static_cast<long long>(expected.z));

    check_projection(v, w, true);
    check_projection(v, w, false);
    return 0;
}
