// The study mode in the window: the run's timeline, shown a view at a time.
#pragma once

#include <cstdint>
#include <string>

#include "front_ends/window/window.h"

namespace kalvorin::front_ends {

// Records the run's timeline (writing the run's outputs), then opens the
// window on the study view. Where no window opens, `no_display` (when given)
// runs in its place. Returns the exit code.
int run_window_study(const Options& options, NoDisplayFallback no_display = nullptr);

// The name the study's keys know an SDL key (SDL_Keycode, with SDL_Keymod
// bits held) by (study_player.h): the list's name of a key that types nothing
// ("Right", "Shift+Right", "PgDn", "Esc"), or the character it types on a US
// keyboard's layout (SDL's key codes follow the layout, so "+" and "?" are
// found where it has them; the number pad's + - and digits count too); a
// letter with Shift is "Shift+" and the capital ("Shift+J"). With
// Ctrl, Alt or the system key held (Alt+Enter is full screen), none: "".
std::string study_key_name(std::int32_t key, std::uint16_t modifiers);

}  // namespace kalvorin::front_ends
