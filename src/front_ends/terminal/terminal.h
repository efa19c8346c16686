// The terminal front end: the emulated PC's screen in the terminal the
// program was started from (text as characters, mode 13h as pixels through a
// graphics protocol or as block symbols), its keyboard from the terminal's
// keys, its retrace on the real clock.
#pragma once

#include <string>

#include "front_ends/command_line/options.h"

namespace kalvorin::front_ends {

// Standard input and standard output are both a terminal, and TERM names
// one that can place characters (set, and not "dumb").
bool terminal_available();

// Why the terminal cannot be used, in a few words ("standard input is not a
// terminal"); empty when it can.
std::string why_no_terminal();

// Takes the terminal, powers the machine on and runs the program in it. The
// program's end ends the process (with the program's exit code) after the
// terminal is put back as it was, so this returns only when the terminal
// cannot be used or an output cannot be prepared; it has then written one
// line to standard error and returns the exit code, 1.
int run_terminal(const Options& options);

}  // namespace kalvorin::front_ends
