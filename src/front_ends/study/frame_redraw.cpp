/*
 * Redraws a recorded frame by running the program's own procedures over its global scene state.
 * redraw_frame saves that state, clears the study's plane, places the cube, draws the faces for
 * the frame's part and checks the picture's hash against the timeline's. place_frame overwrites
 * the globals and copies them into the facts as it goes, and prepare_redraws has to come before
 * either.
 */
#include "front_ends/study/frame_redraw.h"

#include <algorithm>

#include "geometry/trig.h"
#include "pc/pc.h"
#include "scene/faces.h"

namespace kalvorin::front_ends {

// The arrays are copied whole, element 0 included, so the member arrays must stay as long as the
// program's.
ProgramStateKeeper::ProgramStateKeeper() {
    std::copy(std::begin(rotated_vertices), std::end(rotated_vertices), rotated_);
    std::copy(std::begin(screen_points), std::end(screen_points), screen_);
    std::copy(std::begin(face_depth), std::end(face_depth), depth_);
    std::copy(std::begin(draw_order), std::end(draw_order), order_);
}

ProgramStateKeeper::~ProgramStateKeeper() {
    std::copy(std::begin(rotated_), std::end(rotated_), rotated_vertices);
    std::copy(std::begin(screen_), std::end(screen_), screen_points);
    std::copy(std::begin(depth_), std::end(depth_), face_depth);
    std::copy(std::begin(order_), std::end(order_), draw_order);
}

void prepare_redraws() {
    build_trig_table();
    init_cube();
}

void place_frame(const Timeline& timeline, TimelinePosition n, FrameFacts& facts) {
    const TimelineFrame& frame = timeline.frame(n);
    facts.frame = n;
    facts.part = frame.part;
    facts.angle_x = frame.angle_x;
    facts.angle_y = frame.angle_y;
    facts.angle_z = frame.angle_z;
    rotate_model(frame.angle_x, frame.angle_y, frame.angle_z);
    project_model();
    std::copy(std::begin(faces), std::end(faces), facts.faces);
    std::copy(std::begin(model_vertices), std::end(model_vertices), facts.model);
    std::copy(std::begin(rotated_vertices), std::end(rotated_vertices), facts.rotated);
    std::copy(std::begin(screen_points), std::end(screen_points), facts.screen);
    // Copied before the sort, while the index is still a face number; after sort_faces the same
    // array goes by drawing place.
    std::copy(std::begin(face_depth), std::end(face_depth), facts.depth);
    for (int f = 1; f <= face_count; ++f) facts.turn[f] = face_turn(f);
    if (frame.part == Part::solid) {
        sort_faces();
        std::copy(std::begin(draw_order), std::end(draw_order), facts.order);
        std::copy(std::begin(face_depth), std::end(face_depth), facts.sorted_depth);
    } else {
        // The glenz part sorts nothing: the faces are added in face order.
        for (std::int16_t f = 0; f <= face_count; ++f) facts.order[f] = f;
        std::copy(std::begin(face_depth), std::end(face_depth), facts.sorted_depth);
    }
}

bool redraw_frame(const Timeline& timeline, TimelinePosition n, FramePicture& picture, FrameFacts& facts) {
    // Declared first, so that its destructor puts the globals back only after the return value is
    // worked out, and also if something below throws.
    const ProgramStateKeeper kept;
    // The program's frame: rotate, clear, project (place_frame does both of
    // those, which touch nothing of each other), sort, draw.
    clear_surface(0, study_surface);
    place_frame(timeline, n, facts);
    if (facts.part == Part::solid) {
        draw_solid_faces(study_surface);
    } else {
        draw_glenz_faces(study_surface);
    }
    const std::uint8_t* plane = pc::plane_at(study_surface);
    // The hash is taken from this copy, so the caller has the redrawn picture even when the result
    // is false.
    std::copy(plane, plane + picture.size(), picture.begin());
    return picture_hash(picture.data()) == timeline.frame(n).picture;
}

}  // namespace kalvorin::front_ends
