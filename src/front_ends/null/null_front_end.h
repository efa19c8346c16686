// The smallest complete front end of the emulated PC: what a new front end
// must write, and nothing more. Its clock is virtual (it jumps to every
// deadline, so a run takes no real time), it shows nothing, and it types a
// Space whenever the program waits for a key, and after `frames_per_part`
// frames of a part. The program's end ends the process.
//
// A real front end keeps the same shape and adds its platform's calls: a
// real clock (front_ends/run/pacer.h), a screen (screen_tracker.h), its
// keys (key_delivery.h) and the outputs (run_outputs.h).
#pragma once

#include <cstdint>

#include "pc_emulated/front_end.h"

namespace kalvorin::front_ends {

class NullFrontEnd : public emulated::FrontEnd {
public:
    explicit NullFrontEnd(std::uint64_t frames_per_part = 1) : frames_per_part_(frames_per_part) {}

    std::int64_t now() override { return time_; }
    void wait_until(std::int64_t deadline) override;
    void await_key() override;
    void no_key_waiting() override;
    [[noreturn]] void end_program(int code) override;

private:
    std::uint64_t frames_per_part_;
    std::uint64_t frames_at_key_ = 0;  // frames written when the last key was typed
    std::int64_t time_ = 0;
};

// Powers the machine on with a null front end and runs the program; returns
// only by ending the process with the program's exit code.
[[noreturn]] void run_null(std::uint64_t frames_per_part = 1);

}  // namespace kalvorin::front_ends
