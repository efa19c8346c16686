// The window's keyboard: SDL's keys, by their place on the keyboard, as the
// keys of a US PC keyboard, and the BIOS key words they type (from the key
// table in keys.h). A few combinations belong to the window instead.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "pc_emulated/machine.h"

namespace kalvorin::host {

struct WindowKey {
    enum class Action {
        none,               // nothing: a key the BIOS ignores (modifiers, F11, F12, ...)
        type,               // type `word` into the BIOS buffer
        ctrl_break,         // Ctrl+Break (Ctrl+Pause, or Ctrl+Scroll Lock as on the first PC)
        toggle_fullscreen,  // Alt+Enter
        screenshot,         // Alt+S
        pause,              // Pause without Ctrl (or Ctrl+Num Lock, as on the 84-key keyboard)
    };
    Action action = Action::none;
    KeyWord word = 0;

    bool operator==(const WindowKey&) const = default;
};

// A key pressed (or repeating) with these modifiers held and locks on. The
// BIOS looks at Alt first, then Ctrl, then Shift; Caps Lock swaps the case of
// letters and Num Lock (reversed by Shift) makes the number pad type digits.
WindowKey translate_key(SDL_Scancode scancode, std::uint16_t modifiers /* SDL_Keymod bits */);

// The shift and lock keys (Shift, Ctrl, Alt, the system keys, Caps Lock, Num
// Lock, Scroll Lock), which the BIOS takes as no keystroke.
bool shift_or_lock_key(SDL_Scancode scancode);

}  // namespace kalvorin::host
