// The page's keyboard: the browser's key codes (KeyboardEvent.code, the
// key's place on the keyboard whatever the layout) as the keys of a US PC
// keyboard, and what a key pressed on the page did, as the page's script
// reads it.
#pragma once

#include <string_view>

#include "front_ends/run/key_delivery.h"
#include "front_ends/command_line/pc_keyboard.h"

namespace kalvorin::front_ends {

// What the page's modifier word holds (bits of `modifiers` below).
inline constexpr unsigned page_shift = 1, page_ctrl = 2, page_alt = 4, page_caps_lock = 8, page_num_lock = 16;

// The key at KeyboardEvent.code `code`, with these modifiers held and locks on.
KeyPress key_press_for_code(std::string_view code, unsigned modifiers);

// What a key did, as page.js numbers it (its KEY_ constants): 0 nothing, 1
// typed a key word, 2 Ctrl-Break, 3 full screen asked for, 4 screenshot
// asked for, 5 the machine held (Pause), 6 the hold ended (the key went
// nowhere), 7 the page's recording to start or stop (page_record_answer).
int page_answer(Delivered delivered);

inline constexpr int page_record_answer = 7;

// Delivers the key at `code` (key_delivery.h); what it did, as page.js
// numbers it. Alt+R (without Ctrl) is the page's own key, which no other
// front end has: the Record button's. It never reaches the machine and, as
// the shared rules keep Alt+S, it is no keystroke that ends the Pause key's
// hold.
int deliver_page_key(std::string_view code, unsigned modifiers);

}  // namespace kalvorin::front_ends
