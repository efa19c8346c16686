/*
 * Redraws one frame on the study surface and records a step after each sort comparison and each
 * face drawn. The calls pass their results on through shared globals: the model is rotated and
 * projected first, the sort then rearranges draw_order, and the drawing loop reads it, so their
 * order matters.
 */
#include "front_ends/study/sort_replay.h"

#include <algorithm>

#include "pc/pc.h"
#include "scene/faces.h"

namespace kalvorin::front_ends {

namespace {

// The program's state as a step leaves it.
void finish_step(ReplayStep& step, const std::uint8_t* plane, int x, int y) {
    std::copy(std::begin(draw_order), std::end(draw_order), step.order);
    std::copy(std::begin(face_depth), std::end(face_depth), step.depth);
    step.pixel = plane[y * plane_width + x];
}

}  // namespace

SortReplay replay_frame(const Timeline& timeline, TimelinePosition n, int x, int y, std::size_t picture_step,
                        FramePicture* picture) {
    const ProgramStateKeeper kept;
    const TimelineFrame& frame = timeline.frame(n);
    const std::uint8_t* plane = pc::plane_at(study_surface);
    SortReplay replay;
    const auto keep_picture = [&] {
        // The step just pushed has index size() - 1, so this runs after push_back; on an empty
        // vector the subtraction would wrap round.
        if (picture != nullptr && replay.steps.size() - 1 == picture_step)
            std::copy(plane, plane + picture->size(), picture->begin());
    };

    rotate_model(frame.angle_x, frame.angle_y, frame.angle_z);
    clear_surface(0, study_surface);
    project_model();
    ReplayStep start;
    // Outside the solid part the pair begins at face_count, so the sort loop is skipped and
    // first_drawing becomes 1.
    std::int16_t pair = frame.part == Part::solid ? start_sort() : face_count;
    finish_step(start, plane, x, y);
    replay.steps.push_back(start);
    keep_picture();

    while (pair < face_count) {
        ReplayStep step;
        step.kind = ReplayKind::compare;
        step.pair = pair;
        // Read before sort_step runs, so that these are the depths it starts from and not those it
        // leaves.
        step.first_depth = face_depth[pair];
        step.second_depth = face_depth[pair + 1];
        const std::int16_t before = draw_order[pair];
        pair = sort_step(pair);
        step.next_pair = pair;
        // By now pair holds sort_step's result, so the compared position comes from step.pair.
        step.exchanged = draw_order[step.pair] != before;
        finish_step(step, plane, x, y);
        replay.steps.push_back(step);
        keep_picture();
    }

    replay.first_drawing = replay.steps.size();
    FramePicture before;
    for (std::int16_t i = 1; i <= face_count; ++i) {
        ReplayStep step;
        std::copy(plane, plane + before.size(), before.begin());
        if (frame.part == Part::solid) {
            step.kind = ReplayKind::fill;
            step.position = i;
            step.face = draw_order[i];
            step.turn = face_turn(step.face);
            draw_solid_face(i, study_surface);
        } else {
            step.kind = ReplayKind::add;
            step.face = i;
            step.turn = face_turn(i);
            draw_glenz_face(i, study_surface);
        }
        step.colour = faces[step.face].colour;
        finish_step(step, plane, x, y);
        // Drawn: the step changed the plane (the program leaves out a solid
        // face turned away).
        step.drawn = !std::equal(before.begin(), before.end(), plane);
        replay.steps.push_back(step);
        keep_picture();
    }
    // No step matched in keep_picture: with 7 steps, 0 to 6, a picture_step of 7 gets the final
    // plane.
    if (picture != nullptr && picture_step >= replay.steps.size())
        std::copy(plane, plane + picture->size(), picture->begin());
    return replay;
}

}  // namespace kalvorin::front_ends
