// What the terminal sends while a front end waits, the same for the run and
// the study: its bytes decoded as keys (an Esc alone once the rest of its
// sequence is overdue) and the session's events (a signal, a new size, the
// terminal taken again), waited for in one ppoll until a deadline on the
// real clock.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "front_ends/run/pacer.h"
#include "front_ends/terminal/terminal_keys.h"
#include "front_ends/terminal/terminal_session.h"

namespace kalvorin::front_ends {

class TerminalInput {
public:
    static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

    TerminalInput(TerminalSession& session, const Pacer& pacer) : session_(session), pacer_(pacer) {}

    // What came during a wait.
    struct Taken {
        std::vector<TerminalKey> keys;  // in the order typed
        bool woken = false;             // the session's events were taken
        TerminalSession::Events events;
        bool read = false;  // bytes came (keys or part of one)
        bool gone = false;  // the terminal's input has ended
    };

    // The keys of bytes read before the first wait.
    std::vector<TerminalKey> feed(std::string_view bytes);

    // Takes an Esc whose sequence is overdue, then waits until the real clock
    // reads `deadline` (never: no limit), the next Esc's time, input or an
    // event, whichever comes first (with keys in hand, only looks), and takes
    // what came.
    Taken wait(std::int64_t deadline);

private:
    TerminalSession& session_;
    const Pacer& pacer_;
    KeyDecoder decoder_;
    std::int64_t escape_deadline_ = never;  // the real clock's nanoseconds, while a sequence waits
    bool open_ = true;
};

}  // namespace kalvorin::front_ends
