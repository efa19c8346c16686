// The window front end: the emulated PC's screen in a desktop window, its
// keyboard from the window's keys, its retrace on the real clock (or on the
// host display's refresh with --vsync).
#pragma once

#include <string>

#include "front_ends/command_line/options.h"

namespace kalvorin::front_ends {

// Opens the window, powers the machine on and runs the program in it. The
// program's end ends the process (with the program's exit code: 0, 255 after
// Ctrl-Break or a closed window, a run-time error's code), so this returns
// only when the window cannot be opened or an output cannot be prepared; it
// has then written one line to standard error and returns the exit code, 1.
// With `no_display` given, a machine where no display can be opened runs
// that instead (and returns what it returns), told why no window opened
// ("no display to open a window on (...)").
using NoDisplayFallback = int (*)(const Options& options, const std::string& no_window);
int run_window(const Options& options, NoDisplayFallback no_display = nullptr);

}  // namespace kalvorin::front_ends
