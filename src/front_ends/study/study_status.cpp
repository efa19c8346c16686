/*
 * Builds the status line from the controls' position, speed and play state and from the recorded
 * frame's part and angles.
 */
#include "front_ends/study/study_status.h"

namespace kalvorin::front_ends {

std::string speed_name(StudySpeed speed) {
    // A speed of 4/1 gives "4x" and 1/4 gives "1/4x"; the fraction is written as stored, not
    // reduced.
    if (speed.denominator == 1) return std::to_string(speed.numerator) + "x";
    return std::to_string(speed.numerator) + "/" + std::to_string(speed.denominator) + "x";
}

std::string study_status_line(const Timeline& timeline, const StudyControls& controls) {
    const std::string frames =
        timeline.frame_count() > 0 ? "0-" + std::to_string(timeline.frame_count() - 1) : std::string("none");
    const std::string pace = speed_name(controls.speed()) + (controls.playing() ? " playing" : " paused");
    const TimelinePosition at = controls.position();
    // Tested before frame(at), which indexes without a check, so a position the timeline does not
    // hold gets the title's form.
    if (at == title_position || !timeline.holds(at)) return "title  frames " + frames + "  " + pace;
    const TimelineFrame& f = timeline.frame(at);
    return std::string(part_name(f.part)) + "  frame " + std::to_string(at) + " of " + frames + "  " + pace +
           "  angles x " + std::to_string(f.angle_x) + " y " + std::to_string(f.angle_y) + " z " +
           std::to_string(f.angle_z);
}

}  // namespace kalvorin::front_ends
