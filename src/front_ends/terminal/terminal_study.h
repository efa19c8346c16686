// The study mode in the terminal: the run's timeline, shown a view at a time.
#pragma once

#include "front_ends/command_line/options.h"

namespace kalvorin::front_ends {

// Records the run's timeline (writing the run's outputs), then shows the
// study view in the terminal. Returns the exit code.
int run_terminal_study(const Options& options);

}  // namespace kalvorin::front_ends
