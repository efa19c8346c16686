/*
 * Lets the program run unattended: waiting only advances a stored time, and each poll for a key
 * compares the machine's frame counter with the count saved when the last Space was typed.
 */
#include "front_ends/null/null_front_end.h"

#include <cstdio>
#include <cstdlib>

#include "demo/demo.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

namespace {

constexpr emulated::KeyWord space = 0x3920;

}  // namespace

void NullFrontEnd::wait_until(std::int64_t deadline) {
    // A deadline already past leaves the clock alone, so time never runs backwards.
    if (deadline > time_) time_ = deadline;
}

void NullFrontEnd::await_key() {
    emulated::type_key(space);
    frames_at_key_ = emulated::machine.frames_written;
}

void NullFrontEnd::no_key_waiting() {
    if (emulated::machine.frames_written - frames_at_key_ >= frames_per_part_) await_key();
}

void NullFrontEnd::end_program(int code) {
    std::fflush(stdout);
    std::exit(code);
}

void run_null(std::uint64_t frames_per_part) {
    static NullFrontEnd front_end(frames_per_part);
    emulated::power_on(front_end);
    run_demo();
    front_end.end_program(0);
}

}  // namespace kalvorin::front_ends
