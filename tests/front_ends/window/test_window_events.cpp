// The window's events: its keys into the machine by the BIOS's rules (the
// Pause key's hold included), closing as Ctrl-Break, and what the window must
// do itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "front_ends/null/null_front_end.h"
#include "front_ends/window/window_events.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {
namespace {

using namespace kalvorin::emulated;

// Zeroing the event first gives every field left unset a known value, the key code (sym) included,
// so a key is told by its scan code alone. The modifiers are the state SDL would report with this
// press. They must therefore be passed in even when the key itself is a modifier, as KMOD_RALT is
// for the right Alt key.
SDL_Event key_down(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat = false) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// SDL reports every window change under the one type SDL_WINDOWEVENT and puts the kind in a
// second, 8-bit field, hence the cast. Both must be set for the event to mean anything.
SDL_Event window_event(SDL_WindowEventID id) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = static_cast<std::uint8_t>(id);
    return event;
}

// For events told apart by their type alone. The rest stays zero, so a key release made this way
// names no real key.
SDL_Event of_type(SDL_EventType type) {
    SDL_Event event{};
    event.type = type;
    return event;
}

// The key words waiting in the BIOS buffer, oldest first, as "1E61 ...".
std::string waiting_words() {
    std::string words;
    // The buffer is a ring: head equal to tail means empty and gives "". The remainder takes the
    // index from the last slot back to slot 0, so words that straddle the end still come out in
    // the order typed.
    for (int i = machine.key_head; i != machine.key_tail; i = (i + 1) % keyboard_buffer_slots) {
        // A space, four hexadecimal digits and the closing zero take 6 bytes. The first word goes
        // without the space, so two words read "1E61 1E61".
        char word[8];
        std::snprintf(word, sizeof word, "%s%04X", words.empty() ? "" : " ",
                      machine.key_buffer[static_cast<std::size_t>(i)]);
        words += word;
    }
    return words;
}

class WindowEvents : public ::testing::Test {
protected:
    // The machine is global and outlives each test, so it is switched on afresh here. Otherwise
    // keys, a hold or the break flag would carry over from the test before.
    void SetUp() override { power_on(front_end); }
    NullFrontEnd front_end;
};

// One event after another, from a freshly switched-on machine: what each
// asks of the window, whether the machine is held after it, and the words in
// the BIOS buffer (the key table's: a 1E61, q 1071, Ctrl-Break's 0000).
struct Step {
    const char* what;
    SDL_Event event;
    WindowAction action;
    bool held;
    // The whole buffer after the step, not just what the step added.
    const char* words;
};

// The steps build on one another, as nothing is reset between them. The checks are EXPECTs, so
// play goes on after a failure, and one wrong step can make the later ones fail too: read the
// first failure first.
void play(const Step* steps, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const Step& step = steps[i];
        // This call comes first because it changes the machine as well as returning the action.
        // The two checks below read the state it leaves.
        EXPECT_EQ(take_event(step.event), step.action) << step.what;
        EXPECT_EQ(machine_held(), step.held) << step.what;
        EXPECT_EQ(waiting_words(), step.words) << step.what;
    }
}

TEST_F(WindowEvents, KeysReachTheMachineAndTheWindowKeepsItsOwn) {
    // A repeating letter types again, but a repeating Alt+Enter or Alt+S does nothing, or holding
    // the keys down would switch the screen back and forth. The window's own keys leave the words
    // as they were. The last step adds 1000: q's scan code 10h with character 0, as for Alt+q.
    const Step steps[] = {
        {"a", key_down(SDL_SCANCODE_A, KMOD_NONE), WindowAction::none, false, "1E61"},
        {"a repeating types again", key_down(SDL_SCANCODE_A, KMOD_NONE, true), WindowAction::none, false, "1E61 1E61"},
        {"Alt+Enter", key_down(SDL_SCANCODE_RETURN, KMOD_LALT), WindowAction::toggle_fullscreen, false, "1E61 1E61"},
        {"Alt+Enter repeating", key_down(SDL_SCANCODE_RETURN, KMOD_LALT, true), WindowAction::none, false, "1E61 1E61"},
        {"AltGr+Enter", key_down(SDL_SCANCODE_RETURN, KMOD_RALT), WindowAction::toggle_fullscreen, false, "1E61 1E61"},
        {"Alt+S", key_down(SDL_SCANCODE_S, KMOD_LALT), WindowAction::screenshot, false, "1E61 1E61"},
        {"Alt+S repeating", key_down(SDL_SCANCODE_S, KMOD_LALT, true), WindowAction::none, false, "1E61 1E61"},
        {"Mode+S", key_down(SDL_SCANCODE_S, KMOD_MODE), WindowAction::screenshot, false, "1E61 1E61"},
        {"AltGr alone", key_down(SDL_SCANCODE_RALT, KMOD_RALT), WindowAction::none, false, "1E61 1E61"},
        {"the right Windows key", key_down(SDL_SCANCODE_RGUI, KMOD_RGUI), WindowAction::none, false, "1E61 1E61"},
        {"AltGr+q: Alt+q", key_down(SDL_SCANCODE_Q, KMOD_RALT), WindowAction::none, false, "1E61 1E61 1000"},
    };
    play(steps, std::size(steps));
}

TEST_F(WindowEvents, ThePauseKeysHold) {
    // The key that ends a hold is swallowed: a leaves the buffer empty, and only the q after it
    // gives 1071. Pause does not toggle, so a second press keeps the hold. A repeat neither ends a
    // hold nor starts one. Ctrl-Break at the end replaces the waiting 1071 with 0000 rather than
    // adding to it.
    const Step steps[] = {
        {"Pause", key_down(SDL_SCANCODE_PAUSE, KMOD_NONE), WindowAction::none, true, ""},
        {"AltGr leaves the hold", key_down(SDL_SCANCODE_RALT, KMOD_RALT), WindowAction::none, true, ""},
        {"Mode leaves the hold", key_down(SDL_SCANCODE_MODE, KMOD_MODE), WindowAction::none, true, ""},
        {"the right Windows key leaves the hold", key_down(SDL_SCANCODE_RGUI, KMOD_RGUI), WindowAction::none, true, ""},
        {"Ctrl+Alt+Num Lock leaves the hold", key_down(SDL_SCANCODE_NUMLOCKCLEAR, KMOD_LCTRL | KMOD_LALT),
         WindowAction::none, true, ""},
        {"a repeating leaves the hold", key_down(SDL_SCANCODE_A, KMOD_NONE, true), WindowAction::none, true, ""},
        {"Alt+Enter works while held", key_down(SDL_SCANCODE_RETURN, KMOD_LALT), WindowAction::toggle_fullscreen, true,
         ""},
        {"Pause again changes nothing", key_down(SDL_SCANCODE_PAUSE, KMOD_NONE), WindowAction::none, true, ""},
        {"a ends the hold and goes nowhere", key_down(SDL_SCANCODE_A, KMOD_NONE), WindowAction::none, false, ""},
        {"q is typed", key_down(SDL_SCANCODE_Q, KMOD_NONE), WindowAction::none, false, "1071"},
        {"Ctrl+Num Lock holds", key_down(SDL_SCANCODE_NUMLOCKCLEAR, KMOD_LCTRL), WindowAction::none, true, "1071"},
        {"AltGr+a ends the hold and goes nowhere", key_down(SDL_SCANCODE_A, KMOD_RALT), WindowAction::none, false,
         "1071"},
        {"Pause repeating does not hold", key_down(SDL_SCANCODE_PAUSE, KMOD_NONE, true), WindowAction::none, false,
         "1071"},
        {"Pause", key_down(SDL_SCANCODE_PAUSE, KMOD_NONE), WindowAction::none, true, "1071"},
        {"Ctrl+Pause is Ctrl-Break, which ends the hold", key_down(SDL_SCANCODE_PAUSE, KMOD_LCTRL), WindowAction::none,
         false, "0000"},
    };
    play(steps, std::size(steps));
    // Step has no field for the break flag, so it is checked once, after the closing Ctrl+Pause.
    EXPECT_TRUE(machine.break_flag);
}

TEST_F(WindowEvents, ClosingIsCtrlBreak) {
    for (const SDL_Event& event : {of_type(SDL_QUIT), window_event(SDL_WINDOWEVENT_CLOSE)}) {
        // SetUp runs once for the whole test, not for each event. Without this the second event
        // would find the break flag already set by the first and pass without doing anything.
        power_on(front_end);
        // A waiting key and a hold give the event something to clear. On an idle machine the
        // checks for the hold and for the lost 1E61 would prove little.
        type_key(0x1E61);
        press_pause();
        EXPECT_EQ(take_event(event), WindowAction::none);
        EXPECT_TRUE(machine.break_flag) << event.type;
        EXPECT_FALSE(machine_held()) << event.type;
        EXPECT_EQ(waiting_words(), "0000") << event.type;
    }
}

TEST_F(WindowEvents, WhatTheWindowDoesItself) {
    // No hold or words here, as no case may touch the machine.
    struct Case {
        const char* what;
        SDL_Event event;
        WindowAction action;
    };
    const Case cases[] = {
        {"shown", window_event(SDL_WINDOWEVENT_SHOWN), WindowAction::redraw},
        {"exposed", window_event(SDL_WINDOWEVENT_EXPOSED), WindowAction::redraw},
        {"resized", window_event(SDL_WINDOWEVENT_RESIZED), WindowAction::redraw},
        {"size changed", window_event(SDL_WINDOWEVENT_SIZE_CHANGED), WindowAction::redraw},
        {"maximized", window_event(SDL_WINDOWEVENT_MAXIMIZED), WindowAction::redraw},
        {"restored", window_event(SDL_WINDOWEVENT_RESTORED), WindowAction::redraw},
        {"moved", window_event(SDL_WINDOWEVENT_MOVED), WindowAction::none},
        {"focus gained", window_event(SDL_WINDOWEVENT_FOCUS_GAINED), WindowAction::none},
        {"minimized", window_event(SDL_WINDOWEVENT_MINIMIZED), WindowAction::none},
        {"render targets reset", of_type(SDL_RENDER_TARGETS_RESET), WindowAction::targets_reset},
        {"render device reset", of_type(SDL_RENDER_DEVICE_RESET), WindowAction::device_reset},
        {"a key released", of_type(SDL_KEYUP), WindowAction::none},
        {"a mouse click", of_type(SDL_MOUSEBUTTONDOWN), WindowAction::none},
    };
    // The cases share one machine. A break flag or key left by one would fail those after it as
    // well, so the first failure names the culprit.
    for (const Case& c : cases) {
        EXPECT_EQ(take_event(c.event), c.action) << c.what;
        EXPECT_FALSE(machine.break_flag) << c.what;
        EXPECT_EQ(keys_waiting(), 0) << c.what;
    }
}

}  // namespace
}  // namespace kalvorin::front_ends
