// Where a front end's key press goes: into the machine by the BIOS's rules
// (pc_keyboard.h), the Pause key's hold included, or back to the front end
// when it is one of the front end's own keys. The window, the page and the
// terminal all deliver their keys here.
#pragma once

#include "front_ends/command_line/pc_keyboard.h"

namespace kalvorin::front_ends {

enum class Delivered {
    nothing,            // a key the BIOS ignores, or a repeat that only goes nowhere
    typed,              // a key word went into the BIOS buffer (or was dropped by a full one)
    ctrl_break,         // Ctrl-Break
    paused,             // the Pause key: the machine is held
    hold_ended,         // the machine was held: the keystroke ended the hold and went nowhere
    toggle_fullscreen,  // Alt+Enter, for the front end to do
    screenshot,         // Alt+S, for the front end to do
};

// A key pressed, or repeating (`repeat`: the key is held down and the
// keyboard repeats it). While the machine is held, a keystroke ends the hold
// and goes nowhere; a repeat goes nowhere and leaves the hold as it is. The
// front end's own keys and Pause act on a first press only.
Delivered deliver_key_press(const KeyPress& press, bool repeat = false);

// A key word from a front end that knows keys only as the words they type
// (the terminal): typed, or while the machine is held, the end of the hold.
Delivered deliver_key_word(emulated::KeyWord word);

// Ctrl-Break from a front end's own key or signal.
Delivered deliver_ctrl_break();

}  // namespace kalvorin::front_ends
