// The window's events: what each does to the machine (its keys typed by the
// BIOS's rules, the Pause key's hold included; Ctrl-Break when the window is
// closed or the process is told to end) and what the window must then do
// itself.
#pragma once

#include <SDL_events.h>

#include <cstdint>

#include "front_ends/run/pacer.h"

namespace kalvorin::front_ends {

enum class WindowAction {
    none,
    redraw,             // the window must be drawn whole: shown, exposed, resized
    toggle_fullscreen,  // Alt+Enter
    screenshot,         // Alt+S
    targets_reset,      // the render targets lost what they held
    device_reset,       // every texture was lost
};

// Takes one event: a key goes to the machine (key_delivery.h); closing the
// window, SIGINT or SIGTERM is Ctrl-Break, and the program ends as it does on
// Ctrl-Break, the next time it reads a key (at once if it waits for one).
WindowAction take_event(const SDL_Event& event);

// Sleeps until `deadline_ns` on the pacer's real clock, or until an event
// comes first: then true, with the event taken into `event`. SDL waits in
// whole milliseconds; what is left under one is slept without it.
bool wait_for_event_until(const Pacer& pacer, std::int64_t deadline_ns, SDL_Event& event);

}  // namespace kalvorin::front_ends
