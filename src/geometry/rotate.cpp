// Rotation of one point in 16-bit fixed point through the trigonometric table.
#include "geometry/rotate.h"

#include "geometry/int16.h"
#include "geometry/trig.h"

namespace kalvorin {

namespace {

// The table entry of a whole-degree angle. The program passes 0..359; an
// angle outside 0..360 is taken modulo 360 so that it never reads outside
// the table.
const TrigEntry& entry_for(std::int16_t angle) {
    std::int32_t index = angle;
    if (index < 0 || index > 360) {
        index %= 360;
        if (index < 0) {
            index += 360;
        }
    }
    return trig_table[index];
}

}  // namespace

std::int16_t fixed_product(std::int16_t t, std::int16_t v) {
    // |t * v| <= 16384 * 32768 = 2^29; the floored quotient fits 16 bits except
    // for 32768 (from -16384 * -32768), which wraps to -32768.
    return wrap16(floor_shift_right32(mul32(t, v), 14));
}

void rotate_point(std::int16_t ax, std::int16_t ay, std::int16_t az, std::int16_t x, std::int16_t y, std::int16_t z,
                  std::int16_t& rx, std::int16_t& ry, std::int16_t& rz) {
    // About the y axis, always: +x turns towards -z. The sine is negated before
    // its product, which floors differently from negating the product.
    const TrigEntry& ey = entry_for(ay);
    const std::int16_t x1 = add16(fixed_product(ey.cosine, x), fixed_product(ey.sine, z));
    const std::int16_t y1 = y;
    const std::int16_t z1 = add16(fixed_product(neg16(ey.sine), x), fixed_product(ey.cosine, z));

    // About the x axis, unless the angle is 0: +y turns towards +z.
    std::int16_t y2 = y1;
    std::int16_t z2 = z1;
    if (ax != 0) {
        const TrigEntry& ex = entry_for(ax);
        y2 = sub16(fixed_product(ex.cosine, y1), fixed_product(ex.sine, z1));
        z2 = add16(fixed_product(ex.sine, y1), fixed_product(ex.cosine, z1));
    }

    // About the z axis, unless the angle is 0: +x turns towards +y.
    std::int16_t x3 = x1;
    std::int16_t y3 = y2;
    if (az != 0) {
        const TrigEntry& ez = entry_for(az);
        x3 = sub16(fixed_product(ez.cosine, x1), fixed_product(ez.sine, y2));
        y3 = add16(fixed_product(ez.sine, x1), fixed_product(ez.cosine, y2));
    }

    rx = x3;
    ry = y3;
    rz = z2;
}

}  // namespace kalvorin
