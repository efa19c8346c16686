#include "front_ends/browser/page_keys.h"

#include <cstdint>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

struct CodeKey {
    std::string_view code;
    KeyPress::Place place;
    std::uint8_t scan;
};

using Place = KeyPress::Place;

// The places that are not a letter, a digit or a function key. The grey
// cursor keys arrive as their number-pad twins; F11 and F12, whose words the
// BIOS's key service drops, are not here and type nothing.
// clang-format off
constexpr CodeKey named_keys[] = {
    {"Escape", Place::main, 0x01},       {"Minus", Place::main, 0x0C},        {"Equal", Place::main, 0x0D},
    {"Backspace", Place::main, 0x0E},    {"Tab", Place::main, 0x0F},          {"BracketLeft", Place::main, 0x1A},
    {"BracketRight", Place::main, 0x1B}, {"Enter", Place::main, 0x1C},        {"Semicolon", Place::main, 0x27},
    {"Quote", Place::main, 0x28},        {"Backquote", Place::main, 0x29},    {"Backslash", Place::main, 0x2B},
    {"Comma", Place::main, 0x33},        {"Period", Place::main, 0x34},       {"Slash", Place::main, 0x35},
    {"Space", Place::main, 0x39},        {"Home", Place::main, 0x47},         {"ArrowUp", Place::main, 0x48},
    {"PageUp", Place::main, 0x49},       {"ArrowLeft", Place::main, 0x4B},    {"ArrowRight", Place::main, 0x4D},
    {"End", Place::main, 0x4F},          {"ArrowDown", Place::main, 0x50},    {"PageDown", Place::main, 0x51},
    {"Insert", Place::main, 0x52},       {"Delete", Place::main, 0x53},       {"Numpad7", Place::number_pad, 0x47},
    {"Numpad8", Place::number_pad, 0x48}, {"Numpad9", Place::number_pad, 0x49}, {"Numpad4", Place::number_pad, 0x4B},
    {"Numpad5", Place::number_pad, 0x4C}, {"Numpad6", Place::number_pad, 0x4D}, {"Numpad1", Place::number_pad, 0x4F},
    {"Numpad2", Place::number_pad, 0x50}, {"Numpad3", Place::number_pad, 0x51}, {"Numpad0", Place::number_pad, 0x52},
    {"NumpadDecimal", Place::number_pad, 0x53}, {"NumpadEnter", Place::pad_enter, 0},
    {"NumpadDivide", Place::pad_divide, 0}, {"NumpadMultiply", Place::pad_multiply, 0},
    {"NumpadSubtract", Place::pad_minus, 0}, {"NumpadAdd", Place::pad_plus, 0},
    {"Pause", Place::pause, 0},          {"ScrollLock", Place::scroll_lock, 0},
    {"NumLock", Place::num_lock, 0},
    {"ShiftLeft", Place::shift_or_lock, 0},   {"ShiftRight", Place::shift_or_lock, 0},
    {"ControlLeft", Place::shift_or_lock, 0}, {"ControlRight", Place::shift_or_lock, 0},
    {"AltLeft", Place::shift_or_lock, 0},     {"AltRight", Place::shift_or_lock, 0},
    {"MetaLeft", Place::shift_or_lock, 0},    {"MetaRight", Place::shift_or_lock, 0},
    {"OSLeft", Place::shift_or_lock, 0},      {"OSRight", Place::shift_or_lock, 0},
    {"AltGraph", Place::shift_or_lock, 0},    {"CapsLock", Place::shift_or_lock, 0},
};
// clang-format on

// A to Z, by their scan codes.
constexpr std::uint8_t letter_scans[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,  // A-M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // N-Z
};

// The place and scan code of a code; Place::none for any other.
CodeKey find(std::string_view code) {
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return {code, Place::main, letter_scans[code[3] - 'A']};
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return {code, Place::main, static_cast<std::uint8_t>(code[5] == '0' ? 0x0B : 0x02 + (code[5] - '1'))};
    if (code.size() >= 2 && code.size() <= 3 && code[0] == 'F') {
        int n = 0;
        for (char c : code.substr(1)) n = c >= '0' && c <= '9' ? n * 10 + (c - '0') : -1000;
        if (n >= 1 && n <= 10 && code[1] != '0') return {code, Place::main, static_cast<std::uint8_t>(0x3B + n - 1)};
        return {code, Place::none, 0};
    }
    for (const CodeKey& key : named_keys)
        if (key.code == code) return key;
    return {code, Place::none, 0};
}

}  // namespace

KeyPress key_press_for_code(std::string_view code, unsigned modifiers) {
    const CodeKey key = find(code);
    KeyPress press;
    press.place = key.place;
    press.scan = key.scan;
    press.shift = (modifiers & page_shift) != 0;
    press.ctrl = (modifiers & page_ctrl) != 0;
    press.alt = (modifiers & page_alt) != 0;
    press.caps_lock = (modifiers & page_caps_lock) != 0;
    press.num_lock = (modifiers & page_num_lock) != 0;
    return press;
}

}  // namespace kalvorin::front_ends
