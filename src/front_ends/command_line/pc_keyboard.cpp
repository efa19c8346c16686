#include "front_ends/command_line/pc_keyboard.h"

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr KeyWord word(std::uint8_t scan, std::uint8_t character) {
    return static_cast<KeyWord>(scan << 8 | character);
}

// A word the BIOS read drops (F11, Ctrl+Up, ...) types nothing.
KeyAction typed(KeyWord w) {
    return w == 0 || !bios_read_delivers(w) ? KeyAction{} : KeyAction{KeyAction::Action::type, w};
}

Modifier bios_modifier(bool shift, bool ctrl, bool alt) {
    if (alt) return Modifier::alt;
    if (ctrl) return Modifier::ctrl;
    if (shift) return Modifier::shift;
    return Modifier::none;
}

// The digit (or point) a number-pad key types with Num Lock on; 0 for none.
char pad_digit(std::uint8_t scan) {
    switch (scan) {
    case 0x47: return '7';
    case 0x48: return '8';
    case 0x49: return '9';
    case 0x4B: return '4';
    case 0x4C: return '5';
    case 0x4D: return '6';
    case 0x4F: return '1';
    case 0x50: return '2';
    case 0x51: return '3';
    case 0x52: return '0';
    case 0x53: return '.';
    default: return 0;
    }
}

constexpr std::uint8_t enter_scan = 0x1C;
constexpr std::uint8_t s_scan = 0x1F;

}  // namespace

KeyAction translate_key_press(const KeyPress& press) {
    using Place = KeyPress::Place;
    const bool shift = press.shift, ctrl = press.ctrl, alt = press.alt;
    const bool enter = (press.place == Place::main && press.scan == enter_scan) || press.place == Place::pad_enter;

    // The front end's own keys; the program never sees them.
    if (alt && !ctrl && enter) return {KeyAction::Action::toggle_fullscreen, 0};
    if (alt && !ctrl && press.place == Place::main && press.scan == s_scan) return {KeyAction::Action::screenshot, 0};

    // Pause holds the machine; on the 84-key keyboard it was Ctrl+Num Lock.
    if ((!ctrl && press.place == Place::pause) || (ctrl && !alt && press.place == Place::num_lock))
        return {KeyAction::Action::pause, 0};

    // Break is Ctrl with the Pause key, or with Scroll Lock, the key that
    // carried it on the first PC keyboard.
    if (ctrl && !alt && (press.place == Place::pause || press.place == Place::scroll_lock))
        return {KeyAction::Action::ctrl_break, 0};

    switch (press.place) {
    case Place::none:
    case Place::pause:
    case Place::scroll_lock:
    case Place::num_lock:
    case Place::shift_or_lock: return {};
    case Place::number_pad: {
        const char digit = pad_digit(press.scan);
        if (digit == 0 || alt) return {};  // Alt with digits composes a character code: not supported
        const PcKey* twin = key_by_scan(press.scan);
        if (ctrl) return twin ? typed(key_word(*twin, Modifier::ctrl)) : KeyAction{};
        if (press.num_lock != shift) return typed(word(press.scan, static_cast<std::uint8_t>(digit)));
        return twin ? typed(key_word(*twin, Modifier::none)) : KeyAction{};
    }
    case Place::pad_divide: return alt || ctrl ? KeyAction{} : typed(word(0x35, '/'));
    case Place::pad_multiply: return alt || ctrl ? KeyAction{} : typed(word(0x37, '*'));
    case Place::pad_minus: return alt || ctrl ? KeyAction{} : typed(word(0x4A, '-'));
    case Place::pad_plus: return alt || ctrl ? KeyAction{} : typed(word(0x4E, '+'));
    case Place::pad_enter:
    case Place::main: break;
    }
    const PcKey* key = key_by_scan(enter ? enter_scan : press.scan);
    if (key == nullptr) return {};
    // A letter's plain word is its lower-case character.
    const auto character = static_cast<std::uint8_t>(key->plain & 0xFF);
    const bool letter = character >= 'a' && character <= 'z';
    return typed(key_word(*key, bios_modifier(letter && press.caps_lock ? !shift : shift, ctrl, alt)));
}

bool ends_hold(const KeyPress& press, const KeyAction& action) {
    using Place = KeyPress::Place;
    switch (action.action) {
    case KeyAction::Action::type: return true;
    case KeyAction::Action::none:
        return press.place != Place::shift_or_lock && press.place != Place::num_lock &&
               press.place != Place::scroll_lock && press.place != Place::pause;
    case KeyAction::Action::ctrl_break:
    case KeyAction::Action::toggle_fullscreen:
    case KeyAction::Action::screenshot:
    case KeyAction::Action::pause: return false;
    }
    return false;
}

}  // namespace kalvorin::front_ends
