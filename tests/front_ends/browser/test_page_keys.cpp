// The page's keyboard: the browser's key codes (KeyboardEvent.code) as the
// BIOS key words of a US keyboard, the combinations the page keeps, and what
// a key does to the machine (the Pause key's hold), as page.js reads it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <ostream>
#include <string>

#include "front_ends/browser/page_keys.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

void PrintTo(const KeyAction& key, std::ostream* out) {
    char text[32];
    std::snprintf(text, sizeof text, "action %d, word %04X", static_cast<int>(key.action), key.word);
    *out << text;
}

namespace {

KeyAction word(KeyWord w) { return {KeyAction::Action::type, w}; }
const KeyAction nothing{};

struct CodeCase {
    const char* code;
    unsigned modifiers;
    KeyAction expected;
};

const CodeCase code_cases[] = {
    {"KeyA", 0, word(0x1E61)},
    {"KeyZ", page_shift, word(0x2C5A)},
    {"KeyC", page_ctrl, word(0x2E03)},
    {"KeyQ", page_caps_lock, word(0x1051)},
    {"KeyM", page_alt, word(0x3200)},
    {"Digit1", 0, word(0x0231)},
    {"Digit0", page_shift, word(0x0B29)},
    {"Digit2", page_ctrl, word(0x0300)},
    {"Minus", 0, word(0x0C2D)},
    {"Equal", page_shift, word(0x0D2B)},
    {"BracketLeft", 0, word(0x1A5B)},
    {"BracketRight", 0, word(0x1B5D)},
    {"Backslash", page_shift, word(0x2B7C)},
    {"Semicolon", 0, word(0x273B)},
    {"Quote", page_shift, word(0x2822)},
    {"Backquote", 0, word(0x2960)},
    {"Comma", 0, word(0x332C)},
    {"Period", 0, word(0x342E)},
    {"Slash", page_shift, word(0x353F)},
    {"Escape", 0, word(0x011B)},
    {"Enter", 0, word(0x1C0D)},
    {"Space", 0, word(0x3920)},
    {"Tab", 0, word(0x0F09)},
    {"Backspace", 0, word(0x0E08)},
    {"F1", 0, word(0x3B00)},
    {"F10", 0, word(0x4400)},
    {"F1", page_shift, word(0x5400)},
    {"F11: dropped by the BIOS's key service", 0, nothing},
    {"F12", 0, nothing},
    {"ArrowUp", 0, word(0x4800)},
    {"ArrowLeft", page_ctrl, word(0x7300)},
    {"PageDown", 0, word(0x5100)},
    {"Insert", 0, word(0x5200)},
    {"Delete", 0, word(0x5300)},
    {"Home", 0, word(0x4700)},
    {"End", 0, word(0x4F00)},
    {"Numpad8", 0, word(0x4800)},
    {"Numpad8", page_num_lock, word(0x4838)},
    {"Numpad5", page_num_lock, word(0x4C35)},
    {"NumpadDecimal", page_num_lock, word(0x532E)},
    {"NumpadEnter", 0, word(0x1C0D)},
    {"NumpadAdd", 0, word(0x4E2B)},
    {"NumpadDivide", 0, word(0x352F)},
    {"Pause", page_ctrl, {KeyAction::Action::ctrl_break, 0}},
    {"ScrollLock", page_ctrl, {KeyAction::Action::ctrl_break, 0}},
    {"Pause", 0, {KeyAction::Action::pause, 0}},
    {"NumLock", page_ctrl, {KeyAction::Action::pause, 0}},
    {"NumLock", page_ctrl | page_alt, nothing},  // Ctrl+Num Lock is Pause only without Alt
    {"NumLock", page_ctrl | page_shift, {KeyAction::Action::pause, 0}},
    {"NumLock", 0, nothing},
    {"KeyS", page_alt, {KeyAction::Action::screenshot, 0}},
    {"Enter", page_alt, {KeyAction::Action::toggle_fullscreen, 0}},
    {"ShiftLeft", page_shift, nothing},
    {"IntlBackslash", 0, nothing},
    // Not codes of any key.
    {"", 0, nothing},
    {"Key", 0, nothing},
    {"Keya", 0, nothing},
    {"KeyAB", 0, nothing},
    {"Digit", 0, nothing},
    {"Digit-", 0, nothing},
    {"DigitA", 0, nothing},
    {"F0", 0, nothing},
    {"F01", 0, nothing},
    {"F100", 0, nothing},
    {"Fx", 0, nothing},
};

TEST(PageKeys, CodesGiveTheBiosKeyWordsOfAUsKeyboard) {
    for (const CodeCase& c : code_cases) {
        // The case's code is what precedes the first ':' of its text.
        std::string_view code(c.code);
        code = code.substr(0, code.find(':'));
        EXPECT_EQ(translate_key_press(key_press_for_code(code, c.modifiers)), c.expected)
            << c.code << " with modifiers " << c.modifiers;
    }
}

// Every letter and digit where a PC keyboard has it: along each row of keys
// the scan codes run on by one from the row's first key.
TEST(PageKeys, LettersAndDigitsAreInTheirRows) {
    struct Row {
        const char* keys;
        std::uint8_t first_scan;
    };
    const Row rows[] = {{"1234567890", 0x02}, {"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
    int keys = 0;
    for (const Row& row : rows) {
        const std::string letters(row.keys);
        for (std::size_t i = 0; i < letters.size(); ++i, ++keys) {
            const char c = letters[i];
            const bool digit = c >= '0' && c <= '9';
            const std::string code = (digit ? "Digit" : "Key") + std::string(1, c);
            const auto scan = static_cast<KeyWord>((row.first_scan + i) << 8);
            const auto plain = static_cast<KeyWord>(digit ? c : c - 'A' + 'a');
            EXPECT_EQ(translate_key_press(key_press_for_code(code, 0)), word(scan | plain)) << code;
            if (!digit) {
                EXPECT_EQ(translate_key_press(key_press_for_code(code, page_shift)), word(scan | c)) << code;
                EXPECT_EQ(translate_key_press(key_press_for_code(code, page_ctrl)), word(scan | (c - 'A' + 1))) << code;
            }
        }
    }
    EXPECT_EQ(keys, 36);
}

// What kalvorin_key answers, as page.js's KEY_ constants read it.
constexpr int did_nothing = 0, typed = 1, broke = 2, fullscreen = 3, screenshot = 4, paused = 5, resumed = 6,
              record = 7;

class NoFrontEnd final : public FrontEnd {
public:
    std::int64_t now() override { return 0; }
    void wait_until(std::int64_t) override {}
    void await_key() override {}
    [[noreturn]] void end_program(int) override { std::abort(); }
};

struct HoldCase {
    const char* code;
    unsigned modifiers;  // as the browser has them while the key goes down
    int answer;
    bool still_held;
};

// While the Pause key holds the machine: the shift, lock and system keys
// (each of both sides), Pause again, Ctrl+Num Lock, and the page's own keys
// leave it held; any keystroke ends it, Ctrl-Break too.
const HoldCase hold_cases[] = {
    {"ShiftLeft", page_shift, did_nothing, true},
    {"ShiftRight", page_shift, did_nothing, true},
    {"ControlLeft", page_ctrl, did_nothing, true},
    {"ControlRight", page_ctrl, did_nothing, true},
    {"AltLeft", page_alt, did_nothing, true},
    {"AltRight", page_alt, did_nothing, true},
    {"AltGraph", page_ctrl | page_alt, did_nothing, true},
    {"MetaLeft", 0, did_nothing, true},
    {"MetaRight", 0, did_nothing, true},
    {"OSLeft", 0, did_nothing, true},
    {"OSRight", 0, did_nothing, true},
    {"CapsLock", page_caps_lock, did_nothing, true},
    {"CapsLock", 0, did_nothing, true},
    {"NumLock", page_num_lock, did_nothing, true},
    {"NumLock", 0, did_nothing, true},
    {"ScrollLock", 0, did_nothing, true},
    {"Pause", 0, paused, true},
    {"NumLock", page_ctrl, paused, true},
    {"NumLock", page_ctrl | page_alt, did_nothing, true},
    {"Enter", page_alt, fullscreen, true},
    {"KeyS", page_alt, screenshot, true},
    {"KeyR", page_alt, record, true},
    {"KeyR", page_alt | page_shift | page_caps_lock, record, true},
    {"KeyR", page_ctrl | page_alt, resumed, false},  // Ctrl+Alt+R (AltGr+R) is the machine's
    {"KeyR", 0, resumed, false},
    {"KeyA", 0, resumed, false},
    {"Space", page_ctrl, resumed, false},
    {"Numpad5", page_num_lock, resumed, false},
    {"F11", 0, resumed, false},  // its word goes nowhere, but it is a keystroke
    {"IntlBackslash", 0, resumed, false},
    {"Pause", page_ctrl, broke, false},
    {"ScrollLock", page_ctrl, broke, false},
};

TEST(PageKeys, OnlyAKeystrokeEndsTheHoldAndGoesNowhere) {
    NoFrontEnd front_end;
    for (const HoldCase& c : hold_cases) {
        power_on(front_end);
        press_pause();
        EXPECT_EQ(deliver_page_key(c.code, c.modifiers), c.answer) << c.code << " with modifiers " << c.modifiers;
        EXPECT_EQ(machine_held(), c.still_held) << c.code << " with modifiers " << c.modifiers;
        // Nothing is typed while held; Ctrl-Break leaves its word 0000h.
        EXPECT_EQ(keys_waiting(), c.answer == broke ? 1 : 0) << c.code << " with modifiers " << c.modifiers;
    }
}

// Not held: keys are typed, Pause and Ctrl+Num Lock hold the machine,
// Ctrl+Alt+Num Lock does nothing, and Alt+R is the page's alone.
TEST(PageKeys, KeysAreTypedAndPauseHolds) {
    NoFrontEnd front_end;
    const HoldCase cases[] = {
        {"KeyA", 0, typed, false},
        {"F11", 0, did_nothing, false},
        {"ShiftLeft", page_shift, did_nothing, false},
        {"NumLock", page_ctrl | page_alt, did_nothing, false},
        {"Pause", 0, paused, true},
        {"NumLock", page_ctrl, paused, true},
        {"Pause", page_ctrl, broke, false},
        {"Enter", page_alt, fullscreen, false},
        {"KeyS", page_alt, screenshot, false},
        {"KeyR", page_alt, record, false},
        {"KeyR", page_alt | page_shift, record, false},
        {"KeyR", page_ctrl | page_alt, typed, false},
        {"KeyR", page_shift, typed, false},
    };
    for (const HoldCase& c : cases) {
        power_on(front_end);
        EXPECT_EQ(deliver_page_key(c.code, c.modifiers), c.answer) << c.code << " with modifiers " << c.modifiers;
        EXPECT_EQ(machine_held(), c.still_held) << c.code << " with modifiers " << c.modifiers;
        EXPECT_EQ(keys_waiting(), c.answer == typed || c.answer == broke ? 1 : 0) << c.code;
    }
}

}  // namespace

}  // namespace kalvorin::front_ends
