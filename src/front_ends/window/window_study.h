// The study mode in the window: the run's timeline, shown a view at a time.
#pragma once

#include "front_ends/window/window.h"

namespace kalvorin::front_ends {

// Records the run's timeline (writing the run's outputs), then opens the
// window on the study view. Where no window opens, `no_display` (when given)
// runs in its place. Returns the exit code.
int run_window_study(const Options& options, NoDisplayFallback no_display = nullptr);

}  // namespace kalvorin::front_ends
