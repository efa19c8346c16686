// The page's keyboard: the browser's key codes (KeyboardEvent.code, the
// key's place on the keyboard whatever the layout) as the keys of a US PC
// keyboard, and what a key pressed on the page did, as the page's script
// reads it.
#pragma once

#include <string_view>

#include "front_ends/browser/page_interface.h"
#include "front_ends/command_line/pc_keyboard.h"
#include "front_ends/run/key_delivery.h"

namespace kalvorin::front_ends {

// The key at KeyboardEvent.code `code`, with these modifiers (the bits of
// page_interface.h) held and locks on.
KeyPress key_press_for_code(std::string_view code, unsigned modifiers);

// What a key did, as kalvorin_key answers it (page_key_typed, ... of
// page_interface.h).
int page_answer(Delivered delivered);

// Delivers the key at `code` (key_delivery.h); what it did, as
// kalvorin_key answers it. Alt+R (without Ctrl) is the page's own key, which no other
// front end has: the Record button's. It never reaches the machine and, as
// the shared rules keep Alt+S, it is no keystroke that ends the Pause key's
// hold.
int deliver_page_key(std::string_view code, unsigned modifiers);

}  // namespace kalvorin::front_ends
