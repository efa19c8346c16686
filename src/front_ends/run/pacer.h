// The real-time run's clock: the emulated VGA refreshing on a real clock.
//
// A front end that runs on the real clock (the window, the terminal, the
// page) keeps one Pacer. It holds the epoch (the real time the machine was
// switched on at), the emulated clock that follows it (real_clock.h), and the
// Pause key's hold, during which the program's clock stands still while the
// screen's time (the cursor's blink) goes on. The real clock is a source of
// "now" in nanoseconds: the system's steady clock, or the page's
// performance.now().
//
// The rate is how many emulated seconds pass in one real second: 1 for the
// VGA's own 70.086 Hz, less for slow motion.
#pragma once

#include <cstdint>

#include "front_ends/run/real_clock.h"

namespace kalvorin::front_ends {

// A steady clock's reading, in nanoseconds.
using RealClock = std::int64_t (*)();

// The system's steady clock (std::chrono::steady_clock), in nanoseconds.
std::int64_t steady_nanoseconds();

// Emulated seconds per real second, as a fraction.
struct Rate {
    std::int64_t emulated = 1;
    std::int64_t real = 1;
};

class Pacer {
public:
    explicit Pacer(RealClock clock = steady_nanoseconds, EmulatedClock::Pace pace = EmulatedClock::Pace::real_time)
        : clock_(clock), emulated_(pace), epoch_ns_(clock()) {}

    // The machine is switched on now: emulated time 0 is this real moment.
    void start() { epoch_ns_ = clock_(); }

    // The emulated time now, as the program sees it (EmulatedClock::now).
    std::int64_t now() { return emulated_.now(real_dots()); }

    // The emulated time as it was last seen.
    std::int64_t time() const { return emulated_.time(); }

    // A wait for `deadline` has ended (at it or later).
    void reach(std::int64_t deadline) { emulated_.reach(deadline); }

    EmulatedClock::Pace pace() const { return emulated_.pace(); }
    bool real_time() const { return pace() == EmulatedClock::Pace::real_time; }

    // Emulated dots since the epoch on the real clock, at the rate.
    std::int64_t real_dots() const;

    // The real clock's reading (nanoseconds) at which `dots` emulated dots
    // since the epoch have passed, at the rate.
    std::int64_t real_time_of(std::int64_t dots) const;

    // The real clock's reading now.
    std::int64_t real_now() const { return clock_(); }

    // --- The Pause key's hold ---
    // The machine is held from now: the program's clock stands still.
    void begin_hold();
    // The hold has ended: the time held is taken out of the real clock that
    // the program's clock follows, so that it carries on from now.
    void end_hold();
    bool holding() const { return holding_; }

    // The emulated time the screen shows: the program's, and while held, the
    // time held beyond it, so that the text cursor still blinks.
    std::int64_t shown_time();

    // The real clock's reading at which the cursor's blink next turns after
    // the screen's time now.
    std::int64_t next_blink_turn();

    // --- The rate ---
    Rate rate() const { return rate_; }
    // From now on, emulated time passes at this rate; the time now stays.
    void set_rate(Rate rate);

private:
    // Real nanoseconds as emulated dots at the rate, and back (the first
    // nanosecond by which they have passed).
    std::int64_t dots_at_rate(std::int64_t ns) const;
    std::int64_t nanoseconds_at_rate(std::int64_t dots) const;

    RealClock clock_;
    EmulatedClock emulated_;
    std::int64_t epoch_ns_;
    Rate rate_{};
    bool holding_ = false;
    std::int64_t held_from_ns_ = 0;
};

}  // namespace kalvorin::front_ends
