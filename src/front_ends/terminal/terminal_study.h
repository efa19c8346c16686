// The study mode in the terminal: the run's timeline, shown a view at a time.
#pragma once

#include <string>

#include "front_ends/command_line/options.h"
#include "front_ends/terminal/terminal_keys.h"

namespace kalvorin::front_ends {

// Records the run's timeline (writing the run's outputs), then shows the
// study view in the terminal. Returns the exit code.
int run_terminal_study(const Options& options);

// The name the study's keys know a terminal's key by (study_player.h): the
// list's name of a cursor key ("Right", "Shift+Right", "PgDn": known by its
// place, xterm's Shift included), a capital letter as "Shift+" and the
// letter ("Shift+J"), else the character the key types. Ctrl+C
// and Ctrl-Break are "Esc": they leave as Esc does (Ctrl-Break with the exit
// code of the signals, 255, which its kind tells).
std::string study_key_name(const TerminalKey& key);

}  // namespace kalvorin::front_ends
