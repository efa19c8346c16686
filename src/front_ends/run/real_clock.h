// The emulated clock of a run on the real clock, in dots of the 25.175 MHz
// dot clock, and real time as dots (the Pacer, pacer.h, keeps one).
#pragma once

#include <algorithm>
#include <cstdint>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// Real time as dots, rounded down: 25,175 dots a millisecond, exactly. Split
// so that no product overflows for any time a process can run.
constexpr std::int64_t dots_from_nanoseconds(std::int64_t ns) {
    constexpr std::int64_t ns_per_ms = 1'000'000;
    constexpr std::int64_t dots_per_ms = emulated::dot_clock_hz / 1000;  // 25,175
    return ns / ns_per_ms * dots_per_ms + ns % ns_per_ms * dots_per_ms / ns_per_ms;
}

// The first nanosecond by which `dots` dots have passed.
constexpr std::int64_t nanoseconds_for_dots(std::int64_t dots) {
    constexpr std::int64_t ns_per_ms = 1'000'000;
    constexpr std::int64_t dots_per_ms = emulated::dot_clock_hz / 1000;
    return dots / dots_per_ms * ns_per_ms + (dots % dots_per_ms * ns_per_ms + dots_per_ms - 1) / dots_per_ms;
}

// The time the program sees. It follows the real clock, with one allowance:
// a wait that ends late is taken to have ended at its deadline, so that the
// program sees every change of the retrace signal in order however late the
// host wakes it (a retrace lasts 64 us; a sleep can overshoot by more). It
// never falls more than one refresh behind the real clock, so a slow host, a
// suspended laptop or a debugger's pause makes it jump ahead to (nearly) now
// and carry on from there, never race to catch up.
//
// With the host's refresh as the pace (--vsync) it does not follow the real
// clock at all: it moves only when the front end lets it.
class EmulatedClock {
public:
    enum class Pace { real_time, host_refresh };

    explicit EmulatedClock(Pace pace = Pace::real_time) : pace_(pace) {}

    // The time at real time `real` (dots since the run's epoch).
    std::int64_t now(std::int64_t real) {
        if (pace_ == Pace::real_time) time_ = std::max(time_, real - max_lag);
        return time_;
    }

    // A wait that ended at `deadline` or later: the time is at least the deadline.
    void reach(std::int64_t deadline) { time_ = std::max(time_, deadline); }

    std::int64_t time() const { return time_; }
    Pace pace() const { return pace_; }

    static constexpr std::int64_t max_lag = emulated::dots_per_refresh;

private:
    Pace pace_;
    std::int64_t time_ = 0;
};

}  // namespace kalvorin::front_ends
