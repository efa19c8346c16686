// A front end's key presses as the keys of a US PC keyboard, and what the
// BIOS makes of them (from the key table in keys.h): a key word typed into
// its buffer, Ctrl-Break, or one of the few combinations a front end keeps
// for itself. Each front end says where on the keyboard a key is; the rules
// after that are the same for all of them.
#pragma once

#include <cstdint>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

struct KeyPress {
    enum class Place {
        none,        // a key the PC keyboard of the BIOS's day lacks, or whose words the BIOS drops (F11, F12)
        main,        // the main block, F1-F10 and the grey cursor keys: `scan` is the key's scan code
                     // (a grey cursor key's is its number-pad twin's)
        number_pad,  // a digit or the point of the number pad: `scan` is its scan code (47h-53h)
        pad_enter,
        pad_divide,
        pad_multiply,
        pad_minus,
        pad_plus,
        pause,
        scroll_lock,
        num_lock,
        shift_or_lock,  // Shift, Ctrl, Alt, the system keys, Caps Lock: no keystroke of their own
    };
    Place place = Place::none;
    std::uint8_t scan = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool caps_lock = false;
    bool num_lock = false;
};

struct KeyAction {
    enum class Action {
        none,               // nothing: a key the BIOS ignores (modifiers, F11, F12, ...)
        type,               // type `word` into the BIOS buffer
        ctrl_break,         // Ctrl+Break (Ctrl+Pause, or Ctrl+Scroll Lock as on the first PC)
        toggle_fullscreen,  // Alt+Enter
        screenshot,         // Alt+S
        pause,              // Pause without Ctrl (or Ctrl+Num Lock, as on the 84-key keyboard): the
                            // BIOS holds the machine until the next keystroke
    };
    Action action = Action::none;
    emulated::KeyWord word = 0;

    bool operator==(const KeyAction&) const = default;
};

// The BIOS looks at Alt first, then Ctrl, then Shift; Caps Lock swaps the
// case of letters and Num Lock (reversed by Shift) makes the number pad type
// digits.
KeyAction translate_key_press(const KeyPress& press);

// While the Pause key holds the machine: whether this press (which
// translate_key_press made `action`) is a keystroke that ends the hold and
// goes nowhere. Every key is, but the shift and lock keys, Pause itself,
// Ctrl-Break (which ends the hold its own way) and the front end's own keys.
bool ends_hold(const KeyPress& press, const KeyAction& action);

}  // namespace kalvorin::front_ends
