/*
 * Describes a key of the window as a KeyPress: its modifiers and locks, its place on a PC keyboard
 * and, for the main block and the number pad's digit keys, its scan code. window_key_press settles
 * the pad, lock and modifier keys itself. The others go through pc_scan_code, which takes a name
 * from pc_key_name and looks it up in the key table, so for those keys a name here must match one
 * there.
 */
#include "front_ends/window/window_keys.h"

#include <string_view>

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The key table's name (keys.h) of the key in each place of the main block,
// F1-F10 and the grey cursor keys; "" for places a US PC keyboard of the
// BIOS's day does not have, or whose words the BIOS's key service drops (F11,
// F12). The grey cursor keys are named as their number-pad twins are.
std::string_view pc_key_name(SDL_Scancode scancode) {
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyz";
    static constexpr std::string_view digits = "1234567890";  // SDL's order: 1-9, then 0
    static constexpr const char* function_keys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10"};
    // SDL numbers the letters in a row, so the distance from A is the index: C is 2 past A and
    // gives "c".
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return letters.substr(scancode - SDL_SCANCODE_A, 1);
    // SDL_SCANCODE_0 comes right after 9, so it is 9 past SDL_SCANCODE_1 and picks the last
    // character, "0".
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0) return digits.substr(scancode - SDL_SCANCODE_1, 1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10) return function_keys[scancode - SDL_SCANCODE_F1];
    switch (scancode) {
    case SDL_SCANCODE_RETURN: return "Enter";
    case SDL_SCANCODE_ESCAPE: return "Esc";
    case SDL_SCANCODE_BACKSPACE: return "Backspace";
    case SDL_SCANCODE_TAB: return "Tab";
    case SDL_SCANCODE_SPACE: return "Space";
    case SDL_SCANCODE_MINUS: return "-";
    case SDL_SCANCODE_EQUALS: return "=";
    case SDL_SCANCODE_LEFTBRACKET: return "[";
    case SDL_SCANCODE_RIGHTBRACKET: return "]";
    case SDL_SCANCODE_BACKSLASH: return "\\";
    case SDL_SCANCODE_SEMICOLON: return ";";
    case SDL_SCANCODE_APOSTROPHE: return "'";
    case SDL_SCANCODE_GRAVE: return "`";
    case SDL_SCANCODE_COMMA: return ",";
    case SDL_SCANCODE_PERIOD: return ".";
    case SDL_SCANCODE_SLASH: return "/";
    case SDL_SCANCODE_INSERT: return "Ins";
    case SDL_SCANCODE_DELETE: return "Del";
    case SDL_SCANCODE_HOME: return "Home";
    case SDL_SCANCODE_END: return "End";
    case SDL_SCANCODE_PAGEUP: return "PgUp";
    case SDL_SCANCODE_PAGEDOWN: return "PgDn";
    case SDL_SCANCODE_UP: return "Up";
    case SDL_SCANCODE_DOWN: return "Down";
    case SDL_SCANCODE_LEFT: return "Left";
    case SDL_SCANCODE_RIGHT: return "Right";
    default: return {};
    }
}

// The PC scan code (set 1) of the key in each place of the keyboard, from
// the key table; 0 for the places pc_key_name leaves unnamed.
std::uint8_t pc_scan_code(SDL_Scancode scancode) {
    const std::string_view name = pc_key_name(scancode);
    // An empty name is not looked up. A name the table lacks ends the same way, as scan code 0.
    const PcKey* key = name.empty() ? nullptr : key_by_name(name);
    return key != nullptr ? key->scan : std::uint8_t{0};
}

// Works on a copy of the press, so the modifiers and locks already filled in are kept.
KeyPress number_pad(KeyPress press, std::uint8_t scan) {
    press.place = KeyPress::Place::number_pad;
    press.scan = scan;
    return press;
}

}  // namespace

KeyPress window_key_press(SDL_Scancode scancode, std::uint16_t modifiers) {
    KeyPress press;
    press.shift = (modifiers & KMOD_SHIFT) != 0;
    press.ctrl = (modifiers & KMOD_CTRL) != 0;
    // KMOD_MODE is the AltGr key, which counts as Alt here.
    press.alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
    press.caps_lock = (modifiers & KMOD_CAPS) != 0;
    press.num_lock = (modifiers & KMOD_NUM) != 0;
    using Place = KeyPress::Place;
    // Holds for the keys that reach the default case with a scan code; the other cases replace it.
    press.place = Place::main;
    switch (scancode) {
    // The pad's codes run by rows, 7 8 9, then 4 5 6, then 1 2 3. They skip 0x4A and 0x4E, which
    // in set 1 are the pad's minus and plus.
    case SDL_SCANCODE_KP_7: press = number_pad(press, 0x47); break;
    case SDL_SCANCODE_KP_8: press = number_pad(press, 0x48); break;
    case SDL_SCANCODE_KP_9: press = number_pad(press, 0x49); break;
    case SDL_SCANCODE_KP_4: press = number_pad(press, 0x4B); break;
    case SDL_SCANCODE_KP_5: press = number_pad(press, 0x4C); break;
    case SDL_SCANCODE_KP_6: press = number_pad(press, 0x4D); break;
    case SDL_SCANCODE_KP_1: press = number_pad(press, 0x4F); break;
    case SDL_SCANCODE_KP_2: press = number_pad(press, 0x50); break;
    case SDL_SCANCODE_KP_3: press = number_pad(press, 0x51); break;
    case SDL_SCANCODE_KP_0: press = number_pad(press, 0x52); break;
    case SDL_SCANCODE_KP_PERIOD: press = number_pad(press, 0x53); break;
    // From here to Scroll Lock and Num Lock, the place alone tells the key; no scan code is set.
    case SDL_SCANCODE_KP_ENTER: press.place = Place::pad_enter; break;
    case SDL_SCANCODE_KP_DIVIDE: press.place = Place::pad_divide; break;
    case SDL_SCANCODE_KP_MULTIPLY: press.place = Place::pad_multiply; break;
    case SDL_SCANCODE_KP_MINUS: press.place = Place::pad_minus; break;
    case SDL_SCANCODE_KP_PLUS: press.place = Place::pad_plus; break;
    case SDL_SCANCODE_PAUSE: press.place = Place::pause; break;
    case SDL_SCANCODE_SCROLLLOCK: press.place = Place::scroll_lock; break;
    case SDL_SCANCODE_NUMLOCKCLEAR: press.place = Place::num_lock; break;
    // SDL reports modifier keys as key presses of their own. Without these cases they would fall
    // to the default, find no name and become Place::none.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
    case SDL_SCANCODE_LGUI:
    case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE:
    case SDL_SCANCODE_CAPSLOCK: press.place = Place::shift_or_lock; break;
    default:
        press.scan = pc_scan_code(scancode);
        // F11, for example, has no name, so its scan code is 0 and the press is marked as no PC
        // key.
        if (press.scan == 0) press.place = Place::none;
        break;
    }
    return press;
}

WindowKey translate_key(SDL_Scancode scancode, std::uint16_t modifiers) {
    // Only translates. take_event does not come this way: it gives window_key_press's result to
    // deliver_key_press.
    return translate_key_press(window_key_press(scancode, modifiers));
}

}  // namespace kalvorin::front_ends
