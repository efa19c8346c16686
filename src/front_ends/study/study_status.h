// The study mode's status line, the same in every front end: the part, the
// frame, the speed, whether it plays, and the angles the frame was rotated
// by (the program's table steps).
#pragma once

#include <string>

#include "front_ends/study/study_controls.h"

namespace kalvorin::front_ends {

// "glenz  frame 412 of 0-719  1/4x playing  angles x 24 y 300 z 12", or for
// the title "title  frames 0-719  1x paused".
std::string study_status_line(const Timeline& timeline, const StudyControls& controls);

// "1/16x", "1x", "4x".
std::string speed_name(StudySpeed speed);

}  // namespace kalvorin::front_ends
