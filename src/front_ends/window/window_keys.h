// The window's keyboard: SDL's keys, by their place on the keyboard, as the
// keys of a US PC keyboard (pc_keyboard.h turns them into BIOS key words).
// A few combinations belong to the window instead.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>

#include "front_ends/command_line/pc_keyboard.h"

namespace kalvorin::front_ends {

// What a key does in the window: the same as in every front end.
using WindowKey = KeyAction;

// Where a key is on a US PC keyboard, with these modifiers held and locks on.
KeyPress window_key_press(SDL_Scancode scancode, std::uint16_t modifiers /* SDL_Keymod bits */);

// A key pressed (or repeating) with these modifiers held and locks on. The
// BIOS looks at Alt first, then Ctrl, then Shift; Caps Lock swaps the case of
// letters and Num Lock (reversed by Shift) makes the number pad type digits.
WindowKey translate_key(SDL_Scancode scancode, std::uint16_t modifiers /* SDL_Keymod bits */);

}  // namespace kalvorin::front_ends
