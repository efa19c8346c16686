// The window's keyboard: SDL's keys as the BIOS key words of a US keyboard,
// and the combinations the window keeps for itself.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

#include "front_ends/window/window_keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

// How a failing case reads: "word 1E41", "ctrl-break", ...
void PrintTo(const WindowKey& key, std::ostream* out) {
    // Each action but type is complete in its name and returns at once. Only type breaks out of
    // the switch, to have its word printed below. A new action needs a case here, or it would be
    // shown as a word.
    switch (key.action) {
    case WindowKey::Action::none: *out << "nothing"; return;
    case WindowKey::Action::ctrl_break: *out << "ctrl-break"; return;
    case WindowKey::Action::toggle_fullscreen: *out << "toggle full screen"; return;
    case WindowKey::Action::screenshot: *out << "screenshot"; return;
    case WindowKey::Action::pause: *out << "pause"; return;
    case WindowKey::Action::type: break;
    }
    // "word 1E41" is 9 characters and a closing zero, so 16 bytes leave room to spare.
    char text[16];
    std::snprintf(text, sizeof text, "word %04X", key.word);
    *out << text;
}

namespace {

// Short names for the tables, as 16-bit values like the modifiers field they go into. Shift, ctrl
// and alt are the left-hand keys only; a case about a right-hand key, or about AltGr, names SDL's
// own constant. They are bits and combine with |, as in ctrl | num.
constexpr std::uint16_t none = KMOD_NONE;
constexpr std::uint16_t shift = KMOD_LSHIFT;
constexpr std::uint16_t ctrl = KMOD_LCTRL;
constexpr std::uint16_t alt = KMOD_LALT;
constexpr std::uint16_t caps = KMOD_CAPS;
constexpr std::uint16_t num = KMOD_NUM;

// The expected result for a key that types. Its word holds the scan code in the high byte and the
// character in the low one: 1E61 is scan code 1Eh and character 61h, a.
WindowKey word(KeyWord w) { return {WindowKey::Action::type, w}; }
// The expected result for a key that neither types nor does anything else. It differs from a word
// with character 0, such as 1E00 for Alt+a, which is a real keystroke.
const WindowKey nothing{};
// Actions that type no word carry 0 in its place. PrintTo shows only the action's name for them,
// so a failure message does not reveal the word.
const WindowKey break_key{WindowKey::Action::ctrl_break, 0};
const WindowKey pause_key{WindowKey::Action::pause, 0};

// One press and what it must give. The row order matters only to the test names, which end in the
// row's index.
struct KeyCase {
    // Used twice: as the text of a failure and, with its punctuation replaced, as part of the
    // test's name.
    const char* what;
    SDL_Scancode scancode;
    // The state while the key is down, lock keys included. A row for a modifier key on its own
    // therefore mostly sets that key's bit too, as with Right Alt and KMOD_RALT.
    std::uint16_t modifiers;
    WindowKey expected;
};

// The BIOS's key words (scan code high, character low) for a US keyboard.
const KeyCase key_cases[] = {
    {"a", SDL_SCANCODE_A, none, word(0x1E61)},
    {"Shift+a", SDL_SCANCODE_A, shift, word(0x1E41)},
    {"Right Shift+a", SDL_SCANCODE_A, KMOD_RSHIFT, word(0x1E41)},
    {"Ctrl+a", SDL_SCANCODE_A, ctrl, word(0x1E01)},
    {"Alt+a: character 0, the scan code", SDL_SCANCODE_A, alt, word(0x1E00)},
    {"Right Alt+a", SDL_SCANCODE_A, KMOD_RALT, word(0x1E00)},
    {"Alt wins over Ctrl", SDL_SCANCODE_A, alt | ctrl, word(0x1E00)},
    {"Ctrl wins over Shift", SDL_SCANCODE_A, ctrl | shift, word(0x1E01)},
    {"Caps Lock: upper case", SDL_SCANCODE_A, caps, word(0x1E41)},
    {"Caps Lock and Shift: lower case", SDL_SCANCODE_A, caps | shift, word(0x1E61)},
    {"Caps Lock leaves the digits", SDL_SCANCODE_1, caps, word(0x0231)},
    {"Num Lock leaves the letters", SDL_SCANCODE_Z, num, word(0x2C7A)},
    {"z", SDL_SCANCODE_Z, none, word(0x2C7A)},
    {"m", SDL_SCANCODE_M, none, word(0x326D)},
    {"q", SDL_SCANCODE_Q, none, word(0x1071)},
    {"Ctrl+C is an ordinary key", SDL_SCANCODE_C, ctrl, word(0x2E03)},
    {"Alt+C", SDL_SCANCODE_C, alt, word(0x2E00)},
    {"1", SDL_SCANCODE_1, none, word(0x0231)},
    {"0", SDL_SCANCODE_0, none, word(0x0B30)},
    {"2", SDL_SCANCODE_2, none, word(0x0332)},
    {"Shift+2", SDL_SCANCODE_2, shift, word(0x0340)},
    {"Ctrl+2", SDL_SCANCODE_2, ctrl, word(0x0300)},
    {"Alt+2", SDL_SCANCODE_2, alt, word(0x7900)},
    {"Ctrl+3: nothing", SDL_SCANCODE_3, ctrl, nothing},
    {"Esc", SDL_SCANCODE_ESCAPE, none, word(0x011B)},
    {"Shift+Esc", SDL_SCANCODE_ESCAPE, shift, word(0x011B)},
    {"Ctrl+Esc", SDL_SCANCODE_ESCAPE, ctrl, word(0x011B)},
    {"Enter", SDL_SCANCODE_RETURN, none, word(0x1C0D)},
    {"Shift+Enter", SDL_SCANCODE_RETURN, shift, word(0x1C0D)},
    {"Ctrl+Enter", SDL_SCANCODE_RETURN, ctrl, word(0x1C0A)},
    {"number-pad Enter", SDL_SCANCODE_KP_ENTER, none, word(0x1C0D)},
    {"Space", SDL_SCANCODE_SPACE, none, word(0x3920)},
    {"Alt+Space", SDL_SCANCODE_SPACE, alt, word(0x3920)},
    {"Backspace", SDL_SCANCODE_BACKSPACE, none, word(0x0E08)},
    {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, ctrl, word(0x0E7F)},
    {"Tab", SDL_SCANCODE_TAB, none, word(0x0F09)},
    {"Shift+Tab", SDL_SCANCODE_TAB, shift, word(0x0F00)},
    {"-", SDL_SCANCODE_MINUS, none, word(0x0C2D)},
    {"Shift+=", SDL_SCANCODE_EQUALS, shift, word(0x0D2B)},
    {"Shift+;", SDL_SCANCODE_SEMICOLON, shift, word(0x273A)},
    {"'", SDL_SCANCODE_APOSTROPHE, none, word(0x2827)},
    {"`", SDL_SCANCODE_GRAVE, none, word(0x2960)},
    {"\\", SDL_SCANCODE_BACKSLASH, none, word(0x2B5C)},
    {"Shift+/", SDL_SCANCODE_SLASH, shift, word(0x353F)},
    {"F1", SDL_SCANCODE_F1, none, word(0x3B00)},
    {"Shift+F1", SDL_SCANCODE_F1, shift, word(0x5400)},
    {"Ctrl+F1", SDL_SCANCODE_F1, ctrl, word(0x5E00)},
    {"Alt+F1", SDL_SCANCODE_F1, alt, word(0x6800)},
    {"F10", SDL_SCANCODE_F10, none, word(0x4400)},
    {"Shift+F10", SDL_SCANCODE_F10, shift, word(0x5D00)},
    {"Ctrl+F10", SDL_SCANCODE_F10, ctrl, word(0x6700)},
    {"Alt+F10", SDL_SCANCODE_F10, alt, word(0x7100)},
    // The BIOS read drops every word with a scan code above 84h: the keys and
    // combinations only the 101-key keyboard has type nothing.
    {"F11: dropped by the BIOS's key service", SDL_SCANCODE_F11, none, nothing},
    {"F12: dropped by the BIOS's key service", SDL_SCANCODE_F12, none, nothing},
    {"Shift+F11: dropped", SDL_SCANCODE_F11, shift, nothing},
    {"Ctrl+F12: dropped", SDL_SCANCODE_F12, ctrl, nothing},
    {"Alt+F12: dropped", SDL_SCANCODE_F12, alt, nothing},
    {"Ctrl+Tab: dropped", SDL_SCANCODE_TAB, ctrl, nothing},
    {"Alt+Up: dropped", SDL_SCANCODE_UP, alt, nothing},
    {"Alt+Del: dropped", SDL_SCANCODE_DELETE, alt, nothing},
    {"Ctrl+pad 8: dropped as Ctrl+Up", SDL_SCANCODE_KP_8, ctrl, nothing},
    {"Ctrl+pad 0: dropped as Ctrl+Ins", SDL_SCANCODE_KP_0, ctrl | num, nothing},
    {"Up", SDL_SCANCODE_UP, none, word(0x4800)},
    {"Ctrl+Up (8D00): dropped", SDL_SCANCODE_UP, ctrl, nothing},
    {"Down", SDL_SCANCODE_DOWN, none, word(0x5000)},
    {"Ctrl+Down (9100): dropped", SDL_SCANCODE_DOWN, ctrl, nothing},
    {"Left", SDL_SCANCODE_LEFT, none, word(0x4B00)},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, ctrl, word(0x7300)},
    {"Right", SDL_SCANCODE_RIGHT, none, word(0x4D00)},
    {"Ctrl+Right", SDL_SCANCODE_RIGHT, ctrl, word(0x7400)},
    {"Home", SDL_SCANCODE_HOME, none, word(0x4700)},
    {"Ctrl+Home", SDL_SCANCODE_HOME, ctrl, word(0x7700)},
    {"End", SDL_SCANCODE_END, none, word(0x4F00)},
    {"Ctrl+End", SDL_SCANCODE_END, ctrl, word(0x7500)},
    {"PgUp", SDL_SCANCODE_PAGEUP, none, word(0x4900)},
    {"Ctrl+PgUp: 84h, the last scan code delivered", SDL_SCANCODE_PAGEUP, ctrl, word(0x8400)},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, none, word(0x5100)},
    {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, ctrl, word(0x7600)},
    {"Ins", SDL_SCANCODE_INSERT, none, word(0x5200)},
    {"Ctrl+Ins (9200): dropped", SDL_SCANCODE_INSERT, ctrl, nothing},
    {"Del", SDL_SCANCODE_DELETE, none, word(0x5300)},
    {"Ctrl+Del (9300): dropped", SDL_SCANCODE_DELETE, ctrl, nothing},
    // The number pad: its cursor keys, or digits with Num Lock (Shift reverses it).
    {"pad 8", SDL_SCANCODE_KP_8, none, word(0x4800)},
    {"pad 8, Num Lock", SDL_SCANCODE_KP_8, num, word(0x4838)},
    {"pad 8, Num Lock and Shift", SDL_SCANCODE_KP_8, num | shift, word(0x4800)},
    {"pad 8, Shift", SDL_SCANCODE_KP_8, shift, word(0x4838)},
    {"pad 7, Ctrl", SDL_SCANCODE_KP_7, ctrl | num, word(0x7700)},
    {"pad 0", SDL_SCANCODE_KP_0, none, word(0x5200)},
    {"pad 0, Num Lock", SDL_SCANCODE_KP_0, num, word(0x5230)},
    {"pad 5: nothing without Num Lock", SDL_SCANCODE_KP_5, none, nothing},
    {"pad 5, Num Lock", SDL_SCANCODE_KP_5, num, word(0x4C35)},
    {"pad .", SDL_SCANCODE_KP_PERIOD, none, word(0x5300)},
    {"pad ., Num Lock", SDL_SCANCODE_KP_PERIOD, num, word(0x532E)},
    {"pad *", SDL_SCANCODE_KP_MULTIPLY, none, word(0x372A)},
    {"pad -", SDL_SCANCODE_KP_MINUS, none, word(0x4A2D)},
    {"pad +", SDL_SCANCODE_KP_PLUS, none, word(0x4E2B)},
    {"pad /", SDL_SCANCODE_KP_DIVIDE, none, word(0x352F)},
    {"Alt+pad 1: nothing", SDL_SCANCODE_KP_1, alt | num, nothing},
    // Keys that type nothing by themselves.
    {"Shift alone", SDL_SCANCODE_LSHIFT, shift, nothing},
    {"Ctrl alone", SDL_SCANCODE_RCTRL, ctrl, nothing},
    {"Alt alone", SDL_SCANCODE_LALT, alt, nothing},
    {"Caps Lock", SDL_SCANCODE_CAPSLOCK, none, nothing},
    {"the Windows key", SDL_SCANCODE_LGUI, none, nothing},
    {"a key the PC has not", SDL_SCANCODE_MUTE, none, nothing},
    // Pause holds the machine; Break, and the window's own keys.
    {"Pause alone pauses", SDL_SCANCODE_PAUSE, none, pause_key},
    {"Shift+Pause pauses", SDL_SCANCODE_PAUSE, shift, pause_key},
    {"Ctrl+Num Lock pauses, as on the 84-key keyboard", SDL_SCANCODE_NUMLOCKCLEAR, ctrl, pause_key},
    {"Num Lock alone types nothing", SDL_SCANCODE_NUMLOCKCLEAR, none, nothing},
    {"Ctrl+Pause is Ctrl-Break", SDL_SCANCODE_PAUSE, ctrl, break_key},
    {"Right Ctrl+Pause is Ctrl-Break", SDL_SCANCODE_PAUSE, KMOD_RCTRL, break_key},
    {"Ctrl+Scroll Lock is Ctrl-Break", SDL_SCANCODE_SCROLLLOCK, ctrl, break_key},
    {"Alt+Enter toggles full screen", SDL_SCANCODE_RETURN, alt, {WindowKey::Action::toggle_fullscreen, 0}},
    {"Alt+pad Enter toggles full screen", SDL_SCANCODE_KP_ENTER, alt, {WindowKey::Action::toggle_fullscreen, 0}},
    {"Alt+S takes a screenshot", SDL_SCANCODE_S, alt, {WindowKey::Action::screenshot, 0}},
    {"Alt+Shift+S takes a screenshot", SDL_SCANCODE_S, alt | shift, {WindowKey::Action::screenshot, 0}},
    {"s", SDL_SCANCODE_S, none, word(0x1F73)},
    {"Ctrl+Alt+S is Alt+S for the BIOS", SDL_SCANCODE_S, ctrl | alt, word(0x1F00)},
    // AltGr is the right Alt key, which SDL reports as Right Alt or, on
    // layouts that make it a level shift, as Mode: Alt for the BIOS (whose
    // keyboard had no third level), the window's own keys included.
    {"Mode+a: Alt+a", SDL_SCANCODE_A, KMOD_MODE, word(0x1E00)},
    {"AltGr as Ctrl+Right Alt, +a: Alt wins", SDL_SCANCODE_A, KMOD_LCTRL | KMOD_RALT, word(0x1E00)},
    {"Right Alt+F1: Alt+F1", SDL_SCANCODE_F1, KMOD_RALT, word(0x6800)},
    {"Mode+2: Alt+2", SDL_SCANCODE_2, KMOD_MODE, word(0x7900)},
    {"Right Alt+Enter toggles full screen", SDL_SCANCODE_RETURN, KMOD_RALT, {WindowKey::Action::toggle_fullscreen, 0}},
    {"Mode+Enter toggles full screen", SDL_SCANCODE_RETURN, KMOD_MODE, {WindowKey::Action::toggle_fullscreen, 0}},
    {"Right Alt+S takes a screenshot", SDL_SCANCODE_S, KMOD_RALT, {WindowKey::Action::screenshot, 0}},
    {"Mode+S takes a screenshot", SDL_SCANCODE_S, KMOD_MODE, {WindowKey::Action::screenshot, 0}},
    {"Right Alt alone", SDL_SCANCODE_RALT, KMOD_RALT, nothing},
    {"Mode alone", SDL_SCANCODE_MODE, KMOD_MODE, nothing},
    // The system keys: no key of the PC keyboard the BIOS knows; held, they
    // change nothing.
    {"the right Windows key", SDL_SCANCODE_RGUI, KMOD_RGUI, nothing},
    {"right Windows key+a: a", SDL_SCANCODE_A, KMOD_RGUI, word(0x1E61)},
    {"left Windows key+Enter: Enter", SDL_SCANCODE_RETURN, KMOD_LGUI, word(0x1C0D)},
    // Pause is Ctrl+Num Lock only without Alt; Pause itself is Pause with Alt.
    {"Ctrl+Alt+Num Lock: nothing", SDL_SCANCODE_NUMLOCKCLEAR, ctrl | alt, nothing},
    {"Ctrl+Right Alt+Num Lock: nothing", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_RCTRL | KMOD_RALT, nothing},
    {"Right Ctrl+Num Lock pauses", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_RCTRL, pause_key},
    {"Alt+Num Lock: nothing", SDL_SCANCODE_NUMLOCKCLEAR, alt, nothing},
    {"Alt+Pause pauses", SDL_SCANCODE_PAUSE, alt, pause_key},
};

// GoogleTest calls this to show the parameter of a failing test. Without it the struct would
// appear as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.what; }

// Empty because the translation needs nothing set up: the parameter is all a case has.
class WindowKeys : public ::testing::TestWithParam<KeyCase> {};

// The translation is tested by itself, with no machine switched on and no event built. What
// becomes of the result, such as a word reaching the buffer, is for the event tests.
TEST_P(WindowKeys, GiveTheBiosKeyWord) {
    const KeyCase& c = GetParam();
    EXPECT_EQ(translate_key(c.scancode, c.modifiers), c.expected) << c.what;
}

// Each row becomes a test of its own, so one failing key does not hide the others and a single row
// can be run by name.
INSTANTIATE_TEST_SUITE_P(UsKeyboard, WindowKeys, ::testing::ValuesIn(key_cases),
                         [](const ::testing::TestParamInfo<KeyCase>& param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so every other character becomes an underscore: the second
                             // row, "Shift+a", is named Shift_a_1.
                             std::string name;
                             // isalnum is undefined for negative values, which a plain char can
                             // hold, so each character goes through unsigned char first.
                             for (const char* p = param.param.what; *p != '\0'; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             // The index keeps the names unique, as GoogleTest requires. The rows
                             // for the apostrophe, the backquote and the backslash would otherwise
                             // all be named "_", and "Pause alone pauses" style texts could clash
                             // as soon as one was repeated.
                             return name + "_" + std::to_string(param.index);
                         });

// Every letter key gives its own scan code and character, in each case.
TEST(WindowKeysLetters, EveryLetterInEveryCase) {
    // Scan codes of the letters A-Z on a PC keyboard (rows Q-P 10h-19h,
    // A-L 1Eh-26h, Z-M 2Ch-32h).
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // The scan code of the first key in each row; the others follow one by one. So p, at index 9,
    // is 10h + 9 = 19h, l is 1Eh + 8 = 26h and m is 2Ch + 6 = 32h. The entries must stay in step
    // with rows.
    const std::uint8_t firsts[] = {0x10, 0x1E, 0x2C};
    for (int r = 0; r < 3; ++r) {
        // The rows differ in length (10, 9 and 7 letters), so each is read up to its closing zero.
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            const char letter = rows[r][i];
            // SDL numbers the letters in alphabetical order, unlike the PC, which numbers them by
            // their place on the keyboard. So q is SDL_SCANCODE_A + 16, while its PC scan code is
            // 10h, the first of its row.
            const auto scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + (letter - 'a'));
            // The scan code moved to the high byte, with the low byte left 0 for the character: s,
            // at index 1 of the second row, gives 1Fh and so 1F00. The arithmetic is done in int,
            // hence the cast back to a key word.
            const auto scan = static_cast<KeyWord>((firsts[r] + i) << 8);
            // The low byte is the letter's ASCII code: 1000 | 71h is 1071 for q.
            EXPECT_EQ(translate_key(scancode, none), word(static_cast<KeyWord>(scan | letter))) << letter;
            // Upper case lies 20h below lower case in ASCII: q, 71h, becomes Q, 51h, and the word
            // is 1051.
            EXPECT_EQ(translate_key(scancode, shift), word(static_cast<KeyWord>(scan | (letter - 0x20)))) << letter;
            // Ctrl gives the control characters 1 to 26: a is 61h - 60h = 01h and z is 7Ah - 60h =
            // 1Ah, so Ctrl+z is 2C1A.
            EXPECT_EQ(translate_key(scancode, ctrl), word(static_cast<KeyWord>(scan | (letter - 0x60)))) << letter;
            // Only the Alt check is skipped; s still goes through the other three. Its Alt result,
            // a screenshot, has a row in key_cases.
            if (letter != 's') {  // Alt+S is the window's
                // With Alt there is no character, so the word is the scan code alone: 1000 for q.
                EXPECT_EQ(translate_key(scancode, alt), word(scan)) << letter;
            }
        }
    }
}

// The keys that do not end the Pause key's hold: the shift and lock keys.
TEST(WindowKeysHold, ShiftAndLockKeysAreNoKeystroke) {
    // Modifiers 0 asks about the key itself, whatever else is held. Num Lock and Scroll Lock
    // belong here although they have a meaning with Ctrl, where they give Pause and Ctrl-Break.
    // Both calls get the same key and modifiers, since ends_hold judges the press and its
    // translation together.
    for (const SDL_Scancode key :
         {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_LALT,
          SDL_SCANCODE_RALT, SDL_SCANCODE_MODE, SDL_SCANCODE_LGUI, SDL_SCANCODE_RGUI, SDL_SCANCODE_CAPSLOCK,
          SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_SCROLLLOCK})
        EXPECT_FALSE(ends_hold(window_key_press(key, 0), translate_key(key, 0))) << SDL_GetScancodeName(key);
    // F11 and the pad's 5 without Num Lock translate to nothing and still end the hold. The rule
    // is therefore not "whatever types a word": any real keystroke counts, even one the BIOS would
    // drop, and an empty translation alone must not be taken for a shift key.
    for (const SDL_Scancode key : {SDL_SCANCODE_A, SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_F11,
                                   SDL_SCANCODE_KP_5, SDL_SCANCODE_ESCAPE})
        EXPECT_TRUE(ends_hold(window_key_press(key, 0), translate_key(key, 0))) << SDL_GetScancodeName(key);
}

// With the modifiers SDL reports while they are held: AltGr and the system
// keys pressed as the hold's keystroke leave it (the user reaching for a
// combination), as does Ctrl+Alt+Num Lock, which is no Pause; a key typed
// with AltGr held ends it.
TEST(WindowKeysHold, AltGrAndTheSystemKeysHeldDownAreNoKeystroke) {
    // Unlike the test above, each case brings its own modifiers, because the answer may depend on
    // them.
    struct HoldCase {
        const char* what;
        SDL_Scancode scancode;
        // Includes the bit of the pressed key itself, as SDL reports it once the key is down.
        std::uint16_t modifiers;
        bool ends;
    };
    // What counts is the key pressed, not the modifiers held with it. Right Alt pressed with
    // KMOD_RALT leaves the hold, while a with the same KMOD_RALT ends it, although both have Alt
    // down. Ctrl+Alt+Num Lock translates to nothing, yet unlike F11 it leaves the hold, since Num
    // Lock is a lock key.
    const HoldCase cases[] = {
        {"Right Alt, as AltGr", SDL_SCANCODE_RALT, KMOD_RALT, false},
        {"Right Alt with Ctrl held (AltGr as Ctrl+Alt)", SDL_SCANCODE_RALT, KMOD_LCTRL | KMOD_RALT, false},
        {"Mode", SDL_SCANCODE_MODE, KMOD_MODE, false},
        {"the right Windows key", SDL_SCANCODE_RGUI, KMOD_RGUI, false},
        {"the right Windows key with Shift held", SDL_SCANCODE_RGUI, KMOD_RGUI | KMOD_LSHIFT, false},
        {"Ctrl+Alt+Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_LCTRL | KMOD_LALT, false},
        {"Ctrl+AltGr+Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, KMOD_LCTRL | KMOD_RALT, false},
        {"AltGr+a", SDL_SCANCODE_A, KMOD_RALT, true},
        {"Mode+q", SDL_SCANCODE_Q, KMOD_MODE, true},
        {"right Windows key+a", SDL_SCANCODE_A, KMOD_RGUI, true},
    };
    // The press and its translation are made from the same pair of values. Mixing two presses
    // would ask ends_hold about a keystroke that cannot happen.
    for (const HoldCase& c : cases)
        EXPECT_EQ(ends_hold(window_key_press(c.scancode, c.modifiers), translate_key(c.scancode, c.modifiers)), c.ends)
            << c.what;
}

}  // namespace
}  // namespace kalvorin::front_ends
