// The two ways the cube's faces reach the picture.
#include "scene/faces.h"

#include "geometry/int16.h"
#include "raster/quad.h"
#include "scene/cube.h"

namespace kalvorin {

namespace {

template <typename T>
void exchange(T& a, T& b) {
    const T t = a;
    a = b;
    b = t;
}

// The screen points of a face's four corners, in outline order.
struct FaceOutline {
    ScreenPoint p1;
    ScreenPoint p2;
    ScreenPoint p3;
    ScreenPoint p4;
};

FaceOutline outline_of(const Face& face) {
    return {screen_points[face.corner1], screen_points[face.corner2], screen_points[face.corner3],
            screen_points[face.corner4]};
}

}  // namespace

void sort_faces() {
    std::int16_t j = start_sort();
    while (j < face_count) {
        j = sort_step(j);
    }
}

std::int16_t start_sort() {
    for (std::int16_t i = 1; i <= face_count; ++i) {
        draw_order[i] = i;
    }
    return 1;
}

std::int16_t sort_step(std::int16_t j) {
    // Neighbours are exchanged only when strictly out of order, and after each
    // exchange the scan starts again from the first pair: the farthest face
    // ends first and equal depths keep ascending face order.
    if (face_depth[j + 1] > face_depth[j]) {
        exchange(face_depth[j], face_depth[j + 1]);
        exchange(draw_order[j], draw_order[j + 1]);
        return 1;
    }
    return add16(j, 1);
}

std::int16_t face_turn(int face) {
    const FaceOutline o = outline_of(faces[face]);
    const std::int16_t a = mul16(sub16(o.p2.x, o.p1.x), sub16(o.p1.y, o.p3.y));
    const std::int16_t b = mul16(sub16(o.p2.y, o.p1.y), sub16(o.p1.x, o.p3.x));
    return sub16(a, b);
}

void draw_solid_faces(Surface target) {
    for (std::int16_t i = 1; i <= face_count; ++i) {
        draw_solid_face(i, target);
    }
}

void draw_solid_face(std::int16_t i, Surface target) {
    const std::int16_t f = draw_order[i];
    // Turned away, or seen edge-on with its first three corners on one line.
    if (face_turn(f) >= 0) {
        return;
    }
    const FaceOutline o = outline_of(faces[f]);
    fill_quad(o.p1.x, o.p1.y, o.p2.x, o.p2.y, o.p3.x, o.p3.y, o.p4.x, o.p4.y, faces[f].colour, target);
}

void draw_glenz_faces(Surface target) {
    for (std::int16_t f = 1; f <= face_count; ++f) {
        draw_glenz_face(f, target);
    }
}

void draw_glenz_face(std::int16_t f, Surface target) {
    const FaceOutline o = outline_of(faces[f]);
    add_quad(o.p1.x, o.p1.y, o.p2.x, o.p2.y, o.p3.x, o.p3.y, o.p4.x, o.p4.y, faces[f].colour, target);
}

}  // namespace kalvorin
