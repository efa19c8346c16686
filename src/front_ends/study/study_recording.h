// The run a study mode shows, recorded before it is shown: the program on
// the virtual clock with the key script (timeline_run.h), the run's outputs
// (--dump-frames, --dump-text, --record) written and completed, and the
// place the study starts at checked against what the run holds. The window
// and the terminal show the timeline it gives; --headless --study writes a
// view of it.
#pragma once

#include <string>

#include "front_ends/command_line/options.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

// Says "kalvorin: MESSAGE" on standard error (with the usage hint for a
// usage error, code 2) and returns the code.
int say_study_error(int code, const std::string& message);

struct StudyRecording {
    Timeline timeline;
    int code = 0;  // 0: recorded, its outputs in place; else the exit code, its reason said
};

// Records the run for options (its outputs written and ended), its
// redraws prepared: code 0. An output that cannot be written is 1, and a
// place to start at that the run does not have is 2 (said; its outputs
// taken back).
StudyRecording record_study_run(const Options& options);

}  // namespace kalvorin::front_ends
