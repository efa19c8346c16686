// The page's keyboard: the browser's key codes (KeyboardEvent.code, the
// key's place on the keyboard whatever the layout) as the keys of a US PC
// keyboard.
#pragma once

#include <string_view>

#include "front_ends/common/pc_keyboard.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

// What the page's modifier word holds (bits of `modifiers` below).
inline constexpr unsigned page_shift = 1, page_ctrl = 2, page_alt = 4, page_caps_lock = 8, page_num_lock = 16;

// The key at KeyboardEvent.code `code`, with these modifiers held and locks on.
KeyPress key_press_for_code(std::string_view code, unsigned modifiers);

}  // namespace kalvorin::front_ends
