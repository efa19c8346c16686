#include "front_ends/window/window_events.h"

#include <SDL_timer.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "front_ends/run/key_delivery.h"
#include "front_ends/window/window_keys.h"

namespace kalvorin::front_ends {

namespace {

WindowAction window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: deliver_ctrl_break(); return WindowAction::none;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED: return WindowAction::redraw;
    default: return WindowAction::none;
    }
}

WindowAction key_down(const SDL_KeyboardEvent& event) {
    const KeyPress press = window_key_press(event.keysym.scancode, event.keysym.mod);
    switch (deliver_key_press(press, event.repeat != 0)) {
    case Delivered::toggle_fullscreen: return WindowAction::toggle_fullscreen;
    case Delivered::screenshot: return WindowAction::screenshot;
    default: return WindowAction::none;
    }
}

}  // namespace

WindowAction take_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT: deliver_ctrl_break(); return WindowAction::none;
    case SDL_WINDOWEVENT: return window_event(event.window);
    case SDL_KEYDOWN: return key_down(event.key);
    case SDL_RENDER_TARGETS_RESET: return WindowAction::targets_reset;
    case SDL_RENDER_DEVICE_RESET: return WindowAction::device_reset;
    default: return WindowAction::none;
    }
}

bool wait_for_event_until(const Pacer& pacer, std::int64_t deadline_ns, SDL_Event& event) {
    constexpr std::int64_t ns_per_ms = 1'000'000;
    for (;;) {
        // Worked out anew each turn, as a wait may end early or be only part of the time. A
        // deadline already past returns false without looking for events.
        const std::int64_t remaining = deadline_ns - pacer.real_now();
        if (remaining <= 0) return false;
        if (remaining >= ns_per_ms) {
            // Rounded down so as not to overshoot, and capped so the count fits an int: 2500.4 ms
            // left is waited as about 1000, 1000 and 500, then the rest is slept.
            if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::int64_t>(remaining / ns_per_ms, 1000))) !=
                0)
                return true;
        } else {
            std::this_thread::sleep_for(std::chrono::nanoseconds(remaining));
        }
    }
}

}  // namespace kalvorin::front_ends
