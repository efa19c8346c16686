// The run's curves: each face's back-face test value (face_turn) and depth
// sum (face_depth) at every frame of the timeline, both parts, and the
// frames where something the lesson follows changes: a face flips between
// seen and turned away, or the painter's order changes. Found by placing
// every frame with the program's own procedures (place_frame), once per
// timeline: the views and the keys share the one result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

using FaceValues = std::array<std::int16_t, face_count + 1>;  // by face 1-6, element 0 unused

struct StudyCurves {
    std::vector<FaceValues> turn;   // face_turn of each face, by frame
    std::vector<FaceValues> depth;  // face_depth of each face as rotate_model summed it, by frame
    std::vector<FaceValues> order;  // draw_order after sort_faces (solid frames; glenz frames: all 0)
    // The frames (1 on) where some face's test says otherwise than at the
    // frame before (seen: n < 0), ascending; the parts run on one rotation,
    // so the glenz part's first frame is compared with the solid part's last.
    std::vector<TimelinePosition> flips;
    // The solid frames whose painter's order differs from the solid frame
    // before's, ascending (the glenz part sorts nothing).
    std::vector<TimelinePosition> order_changes;
    std::int16_t turn_low = 0, turn_high = 0;    // over every face and frame
    std::int16_t depth_low = 0, depth_high = 0;  // likewise
    std::uint64_t made = 0;                      // which making of the curves: another timeline's are another
};

// The curves of the timeline: computed on the first call for a timeline
// (its frames' parts, angles and pictures), then kept. The caller keeps
// nothing of the program's state: the program's scene state is put back.
const StudyCurves& study_curves(const Timeline& timeline);

// The first of `frames` (ascending) after `from` (forward) or the last
// before it; none when there is none.
std::optional<TimelinePosition> study_curves_next(const std::vector<TimelinePosition>& frames, TimelinePosition from,
                                                  bool forward);

}  // namespace kalvorin::front_ends
