// --headless --study: one view of the study mode written as a PNG, the
// study mode's view for whoever has no window: docs/study.md's pictures, a
// shared frame.
#pragma once

#include "front_ends/command_line/options.h"

namespace kalvorin::front_ends {

// Runs the program on the virtual clock to record its timeline (writing the
// run's outputs, when asked for), then writes the view --frame, --overlay,
// --pixel and --step ask for (with --lesson, the view --chapter opens with)
// into --view. Returns the exit code: 0 written,
// 1 an output cannot be written, 2 a value the run does not have (a frame
// or a step beyond its last).
int run_headless_study(const Options& options);

}  // namespace kalvorin::front_ends
