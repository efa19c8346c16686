// Where a key press goes: into the BIOS buffer, Ctrl-Break, the Pause key's
// hold and the keystroke that ends it, or back to the front end.
#include <gtest/gtest.h>

#include <cstdint>

#include "front_ends/run/key_delivery.h"
#include "front_ends/null/null_front_end.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

using Place = KeyPress::Place;

constexpr std::uint8_t scan_a = 0x1E, scan_s = 0x1F, scan_enter = 0x1C;

// A few presses, by where they are and the modifiers held.
constexpr KeyPress key_a{.place = Place::main, .scan = scan_a};
constexpr KeyPress key_f11{.place = Place::none};
constexpr KeyPress shift_key{.place = Place::shift_or_lock, .shift = true};
constexpr KeyPress ctrl_key{.place = Place::shift_or_lock, .ctrl = true};
constexpr KeyPress alt_key{.place = Place::shift_or_lock, .alt = true};
constexpr KeyPress caps_lock_key{.place = Place::shift_or_lock, .caps_lock = true};
constexpr KeyPress num_lock_key{.place = Place::num_lock};
constexpr KeyPress scroll_lock_key{.place = Place::scroll_lock};
constexpr KeyPress pause_key{.place = Place::pause};
constexpr KeyPress ctrl_pause{.place = Place::pause, .ctrl = true};
constexpr KeyPress ctrl_scroll_lock{.place = Place::scroll_lock, .ctrl = true};
constexpr KeyPress ctrl_num_lock{.place = Place::num_lock, .ctrl = true};
constexpr KeyPress ctrl_alt_num_lock{.place = Place::num_lock, .ctrl = true, .alt = true};
constexpr KeyPress alt_enter{.place = Place::main, .scan = scan_enter, .alt = true};
constexpr KeyPress alt_pad_enter{.place = Place::pad_enter, .alt = true};
constexpr KeyPress alt_s{.place = Place::main, .scan = scan_s, .alt = true};

struct Case {
    const char* what;
    bool held;  // the machine is held when the key comes
    KeyPress press;
    bool repeat;
    Delivered delivered;
    bool held_after;
    int keys_after;     // key words waiting in the BIOS buffer
    KeyWord first_key;  // the first of them
    bool break_flag_after;
};

// clang-format off
const Case cases[] = {
    // While held by Pause: the shift and lock keys leave it held...
    {"held: Shift",                    true,  shift_key,         false, Delivered::nothing,           true,  0, 0, false},
    {"held: Ctrl",                     true,  ctrl_key,          false, Delivered::nothing,           true,  0, 0, false},
    {"held: Alt",                      true,  alt_key,           false, Delivered::nothing,           true,  0, 0, false},
    {"held: Caps Lock",                true,  caps_lock_key,     false, Delivered::nothing,           true,  0, 0, false},
    {"held: Num Lock",                 true,  num_lock_key,      false, Delivered::nothing,           true,  0, 0, false},
    {"held: Scroll Lock",              true,  scroll_lock_key,   false, Delivered::nothing,           true,  0, 0, false},
    // ...a keystroke ends it and goes nowhere, one the BIOS ignores too...
    {"held: a",                        true,  key_a,             false, Delivered::hold_ended,        false, 0, 0, false},
    {"held: F11",                      true,  key_f11,           false, Delivered::hold_ended,        false, 0, 0, false},
    // ...a repeat goes nowhere and leaves the hold...
    {"held: a repeating",              true,  key_a,             true,  Delivered::nothing,           true,  0, 0, false},
    // ...Ctrl-Break ends it its own way, and Pause again changes nothing.
    {"held: Ctrl+Pause",               true,  ctrl_pause,        false, Delivered::ctrl_break,        false, 1, 0x0000, true},
    {"held: Ctrl+Scroll Lock",         true,  ctrl_scroll_lock,  false, Delivered::ctrl_break,        false, 1, 0x0000, true},
    {"held: Pause",                    true,  pause_key,         false, Delivered::paused,            true,  0, 0, false},
    {"held: Ctrl+Num Lock",            true,  ctrl_num_lock,     false, Delivered::paused,            true,  0, 0, false},
    {"held: Pause repeating",          true,  pause_key,         true,  Delivered::nothing,           true,  0, 0, false},
    // The front end's own keys do not end it.
    {"held: Alt+Enter",                true,  alt_enter,         false, Delivered::toggle_fullscreen, true,  0, 0, false},
    {"held: Alt+S",                    true,  alt_s,             false, Delivered::screenshot,        true,  0, 0, false},

    // Not held.
    {"Pause",                          false, pause_key,         false, Delivered::paused,            true,  0, 0, false},
    {"Pause repeating",                false, pause_key,         true,  Delivered::nothing,           false, 0, 0, false},
    {"Ctrl+Pause",                     false, ctrl_pause,        false, Delivered::ctrl_break,        false, 1, 0x0000, true},
    {"Ctrl+Scroll Lock",               false, ctrl_scroll_lock,  false, Delivered::ctrl_break,        false, 1, 0x0000, true},
    {"Ctrl+Num Lock",                  false, ctrl_num_lock,     false, Delivered::paused,            true,  0, 0, false},
    {"Ctrl+Alt+Num Lock",              false, ctrl_alt_num_lock, false, Delivered::nothing,           false, 0, 0, false},
    {"Num Lock",                       false, num_lock_key,      false, Delivered::nothing,           false, 0, 0, false},
    {"Scroll Lock",                    false, scroll_lock_key,   false, Delivered::nothing,           false, 0, 0, false},
    {"Shift",                          false, shift_key,         false, Delivered::nothing,           false, 0, 0, false},
    {"a",                              false, key_a,             false, Delivered::typed,             false, 1, 0x1E61, false},
    {"a repeating",                    false, key_a,             true,  Delivered::typed,             false, 1, 0x1E61, false},
    {"Alt+Enter",                      false, alt_enter,         false, Delivered::toggle_fullscreen, false, 0, 0, false},
    {"Alt+pad Enter",                  false, alt_pad_enter,     false, Delivered::toggle_fullscreen, false, 0, 0, false},
    {"Alt+Enter repeating",            false, alt_enter,         true,  Delivered::nothing,           false, 0, 0, false},
    {"Alt+S",                          false, alt_s,             false, Delivered::screenshot,        false, 0, 0, false},
    {"Alt+S repeating",                false, alt_s,             true,  Delivered::nothing,           false, 0, 0, false},
};
// clang-format on

TEST(KeyDelivery, HoldAndFrontEndKeysFollowTheBiosRules) {
    static NullFrontEnd front_end;
    for (const Case& c : cases) {
        power_on(front_end);
        if (c.held) press_pause();
        EXPECT_EQ(deliver_key_press(c.press, c.repeat), c.delivered) << c.what;
        EXPECT_EQ(machine_held(), c.held_after) << c.what;
        EXPECT_EQ(keys_waiting(), c.keys_after) << c.what;
        if (c.keys_after > 0) {
            EXPECT_EQ(machine.key_buffer[static_cast<std::size_t>(machine.key_head)], c.first_key) << c.what;
        }
        EXPECT_EQ(machine.break_flag, c.break_flag_after) << c.what;
    }
}

TEST(KeyDelivery, KeysTypedBeforeCtrlBreakAreEmptiedOut) {
    static NullFrontEnd front_end;
    power_on(front_end);
    EXPECT_EQ(deliver_key_press(key_a), Delivered::typed);
    EXPECT_EQ(deliver_key_press(key_a), Delivered::typed);
    EXPECT_EQ(deliver_ctrl_break(), Delivered::ctrl_break);
    EXPECT_EQ(keys_waiting(), 1);  // only the break's 0000h
    EXPECT_EQ(machine.key_buffer[static_cast<std::size_t>(machine.key_head)], 0x0000);
    EXPECT_TRUE(machine.break_flag);

    // From a front end's own key or signal, it ends a hold too.
    power_on(front_end);
    press_pause();
    EXPECT_EQ(deliver_ctrl_break(), Delivered::ctrl_break);
    EXPECT_FALSE(machine_held());
    EXPECT_TRUE(machine.break_flag);
}

TEST(KeyDelivery, AKeyWordIsTypedOrEndsTheHold) {
    static NullFrontEnd front_end;
    power_on(front_end);
    EXPECT_EQ(deliver_key_word(0x1C0D), Delivered::typed);
    EXPECT_EQ(keys_waiting(), 1);
    EXPECT_EQ(machine.key_buffer[static_cast<std::size_t>(machine.key_head)], 0x1C0D);

    power_on(front_end);
    press_pause();
    EXPECT_EQ(deliver_key_word(0x1C0D), Delivered::hold_ended);
    EXPECT_FALSE(machine_held());
    EXPECT_EQ(keys_waiting(), 0);
    // Only that one: the next is typed.
    EXPECT_EQ(deliver_key_word(0x3920), Delivered::typed);
    EXPECT_EQ(keys_waiting(), 1);

    // A full buffer (15 words) drops the word; it still counts as typed.
    power_on(front_end);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(deliver_key_word(static_cast<KeyWord>(0x1E61)), Delivered::typed);
    EXPECT_EQ(deliver_key_word(0x3920), Delivered::typed);
    EXPECT_EQ(keys_waiting(), 15);
}

}  // namespace
}  // namespace kalvorin::front_ends
