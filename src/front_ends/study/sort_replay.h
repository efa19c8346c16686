// The replay of one frame, step by step, with the program's own steps: the
// sort (start_sort, then each sort_step: a comparison, and an exchange that
// starts the scan again) until the drawing order stands, then the faces drawn
// one at a time in that order (draw_solid_face) or added one at a time
// (draw_glenz_face), the picture growing on a cleared plane. The glenz part
// sorts nothing, so its replay is the six additions.
//
// Step 0 is the cleared plane before anything; the last step's picture is
// the frame as presented.
#pragma once

#include <cstdint>
#include <vector>

#include "front_ends/study/frame_redraw.h"

namespace kalvorin::front_ends {

enum class ReplayKind : std::uint8_t {
    start,    // the plane cleared, draw_order 1-6 (solid), nothing drawn
    compare,  // sort_step on the pair at positions `pair` and `pair` + 1
    fill,     // draw_solid_face at drawing position `position`
    add,      // draw_glenz_face for face `face`
};

struct ReplayStep {
    ReplayKind kind = ReplayKind::start;
    // compare: the pair, the two depths as compared, whether they were
    // exchanged, and the pair sort_step returned (face_count: the order stands).
    std::int16_t pair = 0;
    std::int16_t first_depth = 0;
    std::int16_t second_depth = 0;
    bool exchanged = false;
    std::int16_t next_pair = 0;
    // fill and add: the drawing position (fill), the face, its colour, its
    // face_turn and whether it was drawn (a turned-away face is left out).
    std::int16_t position = 0;
    std::int16_t face = 0;
    std::uint8_t colour = 0;
    std::int16_t turn = 0;
    bool drawn = false;
    // draw_order and face_depth as the step leaves them.
    std::int16_t order[face_count + 1]{};
    std::int16_t depth[face_count + 1]{};
    // The studied pixel's value as the step leaves the plane.
    std::uint8_t pixel = 0;
};

struct SortReplay {
    std::vector<ReplayStep> steps;
    std::size_t first_drawing = 0;  // the first fill or add step
};

// Replays frame n: every step, the pixel (x, y) followed through them; and the
// plane as step `picture_step` leaves it (the last step's, for a step beyond
// it) copied into `picture`, when given.
SortReplay replay_frame(const Timeline& timeline, TimelinePosition n, int x, int y, std::size_t picture_step,
                        FramePicture* picture);

}  // namespace kalvorin::front_ends
