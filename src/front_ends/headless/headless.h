// The headless front end: a virtual clock that never sleeps, keys from a
// script, and the frames and text screens written to files. The same run
// gives the same result on every machine.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "pc_emulated/machine.h"
#include "front_ends/command_line/options.h"
#include "front_ends/run/run_outputs.h"

namespace kalvorin::front_ends {

class HeadlessFrontEnd : public emulated::FrontEnd, public RunEnding {
public:
    explicit HeadlessFrontEnd(std::vector<ScriptItem> script, bool stats = false);

    // Opens the outputs (a refused output leaves nothing behind).
    Error open_outputs(const Options& options);

    // Types the script's keys that are due with `frames` frames presented.
    void type_due_keys();

    std::int64_t now() override { return clock_; }
    void wait_until(std::int64_t deadline) override;
    void poll_input() override;
    void await_key() override;
    void no_key_waiting() override;
    void text_screen_waits() override;
    void frame_written() override;
    [[noreturn]] void end_program(int code) override;

    std::uint64_t frames_presented() const { return frames_; }

    void print_stats() override;

private:
    // Exit 3: the script is used up and the program needs a key: it waits for
    // one, or a part looks for one to end on (`waiting` false).
    [[noreturn]] void script_ran_out(bool waiting);
    ScriptPlayer script_;
    std::int64_t clock_ = 0;
    std::uint64_t frames_ = 0;
    bool stats_ = false;
    RunOutputs outputs_{*this, stats_};
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point last_frame_ = start_;
    std::chrono::steady_clock::duration longest_frame_{};
};

// SIGINT and SIGTERM become Ctrl-Break the next time the program looks at the
// machine.
void install_break_signals();
bool break_signal_pending();

// Runs the program headless with these options; returns the exit code.
int run_headless(const Options& options);

}  // namespace kalvorin::front_ends
