// The study mode's keys in the terminal: the keys the terminal's key decoder
// gives (terminal_keys.h), as the study mode's commands (study_keys.h).
#pragma once

#include <optional>

#include "front_ends/command_line/study_keys.h"
#include "front_ends/terminal/terminal_keys.h"

namespace kalvorin::front_ends {

struct StudyKeyPress {
    StudyCommand command;
    int digit = 0;  // choose_corner's 1-8
    bool operator==(const StudyKeyPress&) const = default;
};

// The command a key gives, if any: the keys of study_keys (letters in either
// case, + and - from the main keys or the number pad), Shift with a cursor
// key moving the pixel studied; Ctrl+C and Ctrl-Break leave, as Esc does
// (Ctrl-Break with the exit code of the signals, 255).
std::optional<StudyKeyPress> study_key_press(const TerminalKey& key);

}  // namespace kalvorin::front_ends
