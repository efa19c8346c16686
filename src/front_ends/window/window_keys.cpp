#include "front_ends/window/window_keys.h"

#include "pc_emulated/keys.h"

namespace kalvorin::host {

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

// The number pad's digit keys: the scan code of the cursor key each one is
// without Num Lock (0 for 5, which is none), and its digit.
struct PadKey {
    std::uint8_t scan;
    char digit;
};

bool number_pad_key(SDL_Scancode scancode, PadKey& pad) {
    switch (scancode) {
    case SDL_SCANCODE_KP_7: pad = {0x47, '7'}; return true;
    case SDL_SCANCODE_KP_8: pad = {0x48, '8'}; return true;
    case SDL_SCANCODE_KP_9: pad = {0x49, '9'}; return true;
    case SDL_SCANCODE_KP_4: pad = {0x4B, '4'}; return true;
    case SDL_SCANCODE_KP_5: pad = {0x4C, '5'}; return true;
    case SDL_SCANCODE_KP_6: pad = {0x4D, '6'}; return true;
    case SDL_SCANCODE_KP_1: pad = {0x4F, '1'}; return true;
    case SDL_SCANCODE_KP_2: pad = {0x50, '2'}; return true;
    case SDL_SCANCODE_KP_3: pad = {0x51, '3'}; return true;
    case SDL_SCANCODE_KP_0: pad = {0x52, '0'}; return true;
    case SDL_SCANCODE_KP_PERIOD: pad = {0x53, '.'}; return true;
    default: return false;
    }
}

constexpr KeyWord word(std::uint8_t scan, std::uint8_t character) {
    return static_cast<KeyWord>(scan << 8 | character);
}

WindowKey typed(KeyWord w) {
    return w == 0 ? WindowKey{} : WindowKey{WindowKey::Action::type, w};
}

Modifier bios_modifier(bool shift, bool ctrl, bool alt) {
    if (alt) return Modifier::alt;
    if (ctrl) return Modifier::ctrl;
    if (shift) return Modifier::shift;
    return Modifier::none;
}

}  // namespace

WindowKey translate_key(SDL_Scancode scancode, std::uint16_t modifiers) {
    const bool shift = (modifiers & KMOD_SHIFT) != 0;
    const bool ctrl = (modifiers & KMOD_CTRL) != 0;
    const bool alt = (modifiers & (KMOD_ALT | KMOD_MODE)) != 0;
    const bool caps_lock = (modifiers & KMOD_CAPS) != 0;
    const bool num_lock = (modifiers & KMOD_NUM) != 0;

    // The window's own keys; the program never sees them.
    if (alt && !ctrl && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER))
        return {WindowKey::Action::toggle_fullscreen, 0};
    if (alt && !ctrl && scancode == SDL_SCANCODE_S) return {WindowKey::Action::screenshot, 0};

    // Pause holds the machine; on the 84-key keyboard it was Ctrl+Num Lock.
    if ((!ctrl && scancode == SDL_SCANCODE_PAUSE) || (ctrl && !alt && scancode == SDL_SCANCODE_NUMLOCKCLEAR))
        return {WindowKey::Action::pause, 0};

    // Break is Ctrl with the Pause key, or with Scroll Lock, the key that
    // carried it on the first PC keyboard.
    if (ctrl && !alt && (scancode == SDL_SCANCODE_PAUSE || scancode == SDL_SCANCODE_SCROLLLOCK))
        return {WindowKey::Action::ctrl_break, 0};

    PadKey pad{};
    if (number_pad_key(scancode, pad)) {
        if (alt) return {};  // Alt with digits composes a character code: not supported
        const PcKey* twin = key_by_scan(pad.scan);
        if (ctrl) return twin ? typed(key_word(*twin, Modifier::ctrl)) : WindowKey{};
        if (num_lock != shift) return typed(word(pad.scan, static_cast<std::uint8_t>(pad.digit)));
        return twin ? typed(key_word(*twin, Modifier::none)) : WindowKey{};
    }
    switch (scancode) {
    case SDL_SCANCODE_KP_ENTER: scancode = SDL_SCANCODE_RETURN; break;
    case SDL_SCANCODE_KP_DIVIDE: return alt || ctrl ? WindowKey{} : typed(word(0x35, '/'));
    case SDL_SCANCODE_KP_MULTIPLY: return alt || ctrl ? WindowKey{} : typed(word(0x37, '*'));
    case SDL_SCANCODE_KP_MINUS: return alt || ctrl ? WindowKey{} : typed(word(0x4A, '-'));
    case SDL_SCANCODE_KP_PLUS: return alt || ctrl ? WindowKey{} : typed(word(0x4E, '+'));
    default: break;
    }

    const std::uint8_t scan = pc_scan_code(scancode);
    const PcKey* key = scan != 0 ? key_by_scan(scan) : nullptr;
    if (key == nullptr) return {};
    const bool letter = scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z;
    return typed(key_word(*key, bios_modifier(letter && caps_lock ? !shift : shift, ctrl, alt)));
}

bool shift_or_lock_key(SDL_Scancode scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT: case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT: case SDL_SCANCODE_LGUI: case SDL_SCANCODE_RGUI:
    case SDL_SCANCODE_MODE: case SDL_SCANCODE_CAPSLOCK: case SDL_SCANCODE_NUMLOCKCLEAR:
    case SDL_SCANCODE_SCROLLLOCK: return true;
    default: return false;
    }
}

}  // namespace kalvorin::host
