// The study mode's keys in the terminal: the keys the terminal's key decoder
// gives (terminal_keys.h) by the names the study's keys know them by
// (study_player.h).
#pragma once

#include <string>

#include "front_ends/terminal/terminal_keys.h"

namespace kalvorin::front_ends {

// The list's name of a cursor key ("Right", "Shift+Right", "PgDn": known by
// its place, xterm's Shift included), else the character the key types.
// Ctrl+C and Ctrl-Break are "Esc": they leave as Esc does (Ctrl-Break with
// the exit code of the signals, 255, which its kind tells).
std::string study_key_name(const TerminalKey& key);

}  // namespace kalvorin::front_ends
