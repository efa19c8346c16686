// The study mode's keys in the window: SDL's key events by the names the
// study's keys know them by (study_player.h).
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <string>

namespace kalvorin::front_ends {

// The list's name of a key that types nothing ("Right", "Shift+Right",
// "PgDn", "Esc"), or the character a key types on a US keyboard's layout
// (SDL's key codes follow the layout, so "+" and "?" are found where it has
// them; the number pad's + - and digits count too). With Ctrl, Alt or the
// system key held (Alt+Enter is the window's full screen), none: "".
std::string study_key_name(SDL_Keycode key, std::uint16_t modifiers);

}  // namespace kalvorin::front_ends
