#include "front_ends/browser/page_keys.h"

#include <cstdint>

#include "pc_emulated/keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

using Place = KeyPress::Place;

// A code's place: a key of the key table (keys.h) by its name there, or a
// place of its own (with its scan code on the number pad).
struct CodeKey {
    std::string_view code;
    const char* table_name;  // the key table's name, for a key of the main block
    Place place;
    std::uint8_t scan;
};

constexpr CodeKey main_key(std::string_view code, const char* table_name) { return {code, table_name, Place::main, 0}; }
constexpr CodeKey own_place(std::string_view code, Place place, std::uint8_t scan = 0) {
    return {code, nullptr, place, scan};
}

// The codes that are not a letter, a digit or a function key. The grey
// cursor keys arrive as their number-pad twins, as the key table has them.
// clang-format off
constexpr CodeKey named_keys[] = {
    main_key("Escape", "Esc"),          main_key("Minus", "-"),            main_key("Equal", "="),
    main_key("Backspace", "Backspace"), main_key("Tab", "Tab"),            main_key("BracketLeft", "["),
    main_key("BracketRight", "]"),      main_key("Enter", "Enter"),        main_key("Semicolon", ";"),
    main_key("Quote", "'"),             main_key("Backquote", "`"),        main_key("Backslash", "\\"),
    main_key("Comma", ","),             main_key("Period", "."),           main_key("Slash", "/"),
    main_key("Space", "Space"),         main_key("Home", "Home"),          main_key("ArrowUp", "Up"),
    main_key("PageUp", "PgUp"),         main_key("ArrowLeft", "Left"),     main_key("ArrowRight", "Right"),
    main_key("End", "End"),             main_key("ArrowDown", "Down"),     main_key("PageDown", "PgDn"),
    main_key("Insert", "Ins"),          main_key("Delete", "Del"),
    own_place("Numpad7", Place::number_pad, 0x47), own_place("Numpad8", Place::number_pad, 0x48),
    own_place("Numpad9", Place::number_pad, 0x49), own_place("Numpad4", Place::number_pad, 0x4B),
    own_place("Numpad5", Place::number_pad, 0x4C), own_place("Numpad6", Place::number_pad, 0x4D),
    own_place("Numpad1", Place::number_pad, 0x4F), own_place("Numpad2", Place::number_pad, 0x50),
    own_place("Numpad3", Place::number_pad, 0x51), own_place("Numpad0", Place::number_pad, 0x52),
    own_place("NumpadDecimal", Place::number_pad, 0x53), own_place("NumpadEnter", Place::pad_enter),
    own_place("NumpadDivide", Place::pad_divide),  own_place("NumpadMultiply", Place::pad_multiply),
    own_place("NumpadSubtract", Place::pad_minus), own_place("NumpadAdd", Place::pad_plus),
    own_place("Pause", Place::pause),   own_place("ScrollLock", Place::scroll_lock),
    own_place("NumLock", Place::num_lock),
    own_place("ShiftLeft", Place::shift_or_lock),   own_place("ShiftRight", Place::shift_or_lock),
    own_place("ControlLeft", Place::shift_or_lock), own_place("ControlRight", Place::shift_or_lock),
    own_place("AltLeft", Place::shift_or_lock),     own_place("AltRight", Place::shift_or_lock),
    own_place("MetaLeft", Place::shift_or_lock),    own_place("MetaRight", Place::shift_or_lock),
    own_place("OSLeft", Place::shift_or_lock),      own_place("OSRight", Place::shift_or_lock),
    own_place("AltGraph", Place::shift_or_lock),    own_place("CapsLock", Place::shift_or_lock),
};
// clang-format on

// The key the key table names so, in the main block; none where the table
// has no such key, or the BIOS's read drops its words (F11, F12).
KeyPress::Place main_block(std::string_view table_name, std::uint8_t& scan) {
    const PcKey* key = key_by_name(table_name);
    if (key == nullptr || key_word(*key, Modifier::none) == 0) return Place::none;
    scan = key->scan;
    return Place::main;
}

// The place and scan code of a code; Place::none for any other.
KeyPress::Place find(std::string_view code, std::uint8_t& scan) {
    // KeyA-KeyZ: the letters, which the table names in lower case; Digit0-Digit9;
    // F1-F10, as the table names them.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
        const char letter = static_cast<char>(code[3] - 'A' + 'a');
        return main_block(std::string_view(&letter, 1), scan);
    }
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return main_block(code.substr(5), scan);
    if (code.size() >= 2 && code[0] == 'F' && code[1] >= '0' && code[1] <= '9') return main_block(code, scan);
    for (const CodeKey& key : named_keys) {
        if (key.code != code) continue;
        if (key.place == Place::main) return main_block(key.table_name, scan);
        scan = key.scan;
        return key.place;
    }
    return Place::none;
}

}  // namespace

KeyPress key_press_for_code(std::string_view code, unsigned modifiers) {
    KeyPress press;
    press.place = find(code, press.scan);
    press.shift = (modifiers & page_shift) != 0;
    press.ctrl = (modifiers & page_ctrl) != 0;
    press.alt = (modifiers & page_alt) != 0;
    press.caps_lock = (modifiers & page_caps_lock) != 0;
    press.num_lock = (modifiers & page_num_lock) != 0;
    return press;
}

int page_answer(Delivered delivered) {
    switch (delivered) {
    case Delivered::nothing: return page_key_nothing;
    case Delivered::typed: return page_key_typed;
    case Delivered::ctrl_break: return page_key_break;
    case Delivered::toggle_fullscreen: return page_key_fullscreen;
    case Delivered::screenshot: return page_key_screenshot;
    case Delivered::paused: return page_key_paused;
    case Delivered::hold_ended: return page_key_resumed;
    }
    return page_key_nothing;
}

int deliver_page_key(std::string_view code, unsigned modifiers) {
    if (code == "KeyR" && (modifiers & page_alt) != 0 && (modifiers & page_ctrl) == 0) return page_key_record;
    return page_answer(deliver_key_press(key_press_for_code(code, modifiers)));
}

}  // namespace kalvorin::front_ends
