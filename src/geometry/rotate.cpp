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

void rotate_point_steps(std::int16_t ax, std::int16_t ay, std::int16_t az, std::int16_t x, std::int16_t y,
                        std::int16_t z, RotationSteps& steps) {
    // About the y axis, always: +x turns towards -z. The sine is negated before
    // its product, which floors differently from negating the product.
    const TrigEntry& ey = entry_for(ay);
    steps.y_products[0] = fixed_product(ey.cosine, x);
    steps.y_products[1] = fixed_product(ey.sine, z);
    steps.y_products[2] = fixed_product(neg16(ey.sine), x);
    steps.y_products[3] = fixed_product(ey.cosine, z);
    steps.x1 = add16(steps.y_products[0], steps.y_products[1]);
    const std::int16_t y1 = y;
    steps.z1 = add16(steps.y_products[2], steps.y_products[3]);

    // About the x axis, unless the angle is 0: +y turns towards +z.
    steps.x_turned = ax != 0;
    steps.x_products[0] = steps.x_products[1] = steps.x_products[2] = steps.x_products[3] = 0;
    steps.y2 = y1;
    steps.z2 = steps.z1;
    if (steps.x_turned) {
        const TrigEntry& ex = entry_for(ax);
        steps.x_products[0] = fixed_product(ex.cosine, y1);
        steps.x_products[1] = fixed_product(ex.sine, steps.z1);
        steps.x_products[2] = fixed_product(ex.sine, y1);
        steps.x_products[3] = fixed_product(ex.cosine, steps.z1);
        steps.y2 = sub16(steps.x_products[0], steps.x_products[1]);
        steps.z2 = add16(steps.x_products[2], steps.x_products[3]);
    }

    // About the z axis, unless the angle is 0: +x turns towards +y.
    steps.z_turned = az != 0;
    steps.z_products[0] = steps.z_products[1] = steps.z_products[2] = steps.z_products[3] = 0;
    steps.x3 = steps.x1;
    steps.y3 = steps.y2;
    if (steps.z_turned) {
        const TrigEntry& ez = entry_for(az);
        steps.z_products[0] = fixed_product(ez.cosine, steps.x1);
        steps.z_products[1] = fixed_product(ez.sine, steps.y2);
        steps.z_products[2] = fixed_product(ez.sine, steps.x1);
        steps.z_products[3] = fixed_product(ez.cosine, steps.y2);
        steps.x3 = sub16(steps.z_products[0], steps.z_products[1]);
        steps.y3 = add16(steps.z_products[2], steps.z_products[3]);
    }
}

void rotate_point(std::int16_t ax, std::int16_t ay, std::int16_t az, std::int16_t x, std::int16_t y, std::int16_t z,
                  std::int16_t& rx, std::int16_t& ry, std::int16_t& rz) {
    RotationSteps steps;
    rotate_point_steps(ax, ay, az, x, y, z, steps);
    rx = steps.x3;
    ry = steps.y3;
    rz = steps.z2;
}

}  // namespace kalvorin
