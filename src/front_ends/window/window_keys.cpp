#include "front_ends/window/window_keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The PC scan code (set 1) of the key in each place of the keyboard; 0 for
// places a US PC keyboard of the BIOS's day does not have, or whose words the
// BIOS's key service drops (F11, F12).
std::uint8_t pc_scan_code(SDL_Scancode scancode) {
    static constexpr std::uint8_t letters[26] = {
        0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
        0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
    };
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return letters[scancode - SDL_SCANCODE_A];
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_0)  // 1-9, then 0
        return static_cast<std::uint8_t>(0x02 + (scancode - SDL_SCANCODE_1));
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F10)
        return static_cast<std::uint8_t>(0x3B + (scancode - SDL_SCANCODE_F1));
    switch (scancode) {
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    // The grey cursor keys arrive as their number-pad twins.
    case SDL_SCANCODE_INSERT: return 0x52;
    case SDL_SCANCODE_DELETE: return 0x53;
    case SDL_SCANCODE_HOME: return 0x47;
    case SDL_SCANCODE_END: return 0x4F;
    case SDL_SCANCODE_PAGEUP: return 0x49;
    case SDL_SCANCODE_PAGEDOWN: return 0x51;
    case SDL_SCANCODE_UP: return 0x48;
    case SDL_SCANCODE_DOWN: return 0x50;
    case SDL_SCANCODE_LEFT: return 0x4B;
    case SDL_SCANCODE_RIGHT: return 0x4D;
    default: return 0;
    }
}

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
    press.alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
    press.caps_lock = (modifiers & KMOD_CAPS) != 0;
    press.num_lock = (modifiers & KMOD_NUM) != 0;
    using Place = KeyPress::Place;
    press.place = Place::main;
    switch (scancode) {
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
    case SDL_SCANCODE_KP_ENTER: press.place = Place::pad_enter; break;
    case SDL_SCANCODE_KP_DIVIDE: press.place = Place::pad_divide; break;
    case SDL_SCANCODE_KP_MULTIPLY: press.place = Place::pad_multiply; break;
    case SDL_SCANCODE_KP_MINUS: press.place = Place::pad_minus; break;
    case SDL_SCANCODE_KP_PLUS: press.place = Place::pad_plus; break;
    case SDL_SCANCODE_PAUSE: press.place = Place::pause; break;
    case SDL_SCANCODE_SCROLLLOCK: press.place = Place::scroll_lock; break;
    case SDL_SCANCODE_NUMLOCKCLEAR: press.place = Place::num_lock; break;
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
        if (press.scan == 0) press.place = Place::none;
        break;
    }
    return press;
}

WindowKey translate_key(SDL_Scancode scancode, std::uint16_t modifiers) {
    return translate_key_press(window_key_press(scancode, modifiers));
}

}  // namespace kalvorin::front_ends
