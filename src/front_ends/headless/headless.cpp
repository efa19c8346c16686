#include "front_ends/headless/headless.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "demo/demo.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

volatile std::sig_atomic_t break_signal = 0;

extern "C" void on_break_signal(int) { break_signal = 1; }

}  // namespace

void install_break_signals() {
    struct sigaction action {};
    action.sa_handler = on_break_signal;
    sigemptyset(&action.sa_mask);
    // A write the signal interrupts (to a pipe, say) goes on: the break is
    // seen at the next look at the machine, not as a failed output.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool break_signal_pending() {
    if (break_signal == 0) return false;
    break_signal = 0;
    return true;
}

HeadlessFrontEnd::HeadlessFrontEnd(std::vector<ScriptItem> script, bool stats)
    : script_(std::move(script)), stats_(stats) {}

// The virtual clock waits for a recording that falls behind.
Error HeadlessFrontEnd::open_outputs(const Options& options) { return outputs_.open(options, WhenBehind::wait); }

void HeadlessFrontEnd::type_due_keys() { script_.type_due(frames_); }

void HeadlessFrontEnd::wait_until(std::int64_t deadline) {
    if (deadline > clock_) clock_ = deadline;
    if (break_signal_pending()) ctrl_break();
}

void HeadlessFrontEnd::poll_input() {
    if (break_signal_pending()) ctrl_break();
}

void HeadlessFrontEnd::await_key() {
    // Keys are typed only as frames are presented, and none is presented while
    // the program waits here: with no key due now, none will ever come.
    script_ran_out(true);
}

void HeadlessFrontEnd::no_key_waiting() {
    // A part ends only on a key: with none waiting and none left to come it
    // would run for ever.
    if (script_.finished()) script_ran_out(false);
}

void HeadlessFrontEnd::text_screen_waits() { outputs_.text_screen_waits(machine); }

void HeadlessFrontEnd::frame_written() {
    outputs_.frame_written(frames_, clock_, machine);
    ++frames_;
    if (stats_) {
        const auto now = std::chrono::steady_clock::now();
        longest_frame_ = std::max(longest_frame_, now - last_frame_);
        last_frame_ = now;
    }
    type_due_keys();
}

void HeadlessFrontEnd::end_program(int code) { outputs_.end(code); }

void HeadlessFrontEnd::print_stats() {
    using Milliseconds = std::chrono::duration<double, std::milli>;
    const double total = Milliseconds(last_frame_ - start_).count();
    std::fprintf(stderr,
                 "kalvorin: %llu frames presented, %.2f s at the real pace, made in %.3f s; a frame took %.3f ms "
                 "on average, %.3f ms at most\n",
                 static_cast<unsigned long long>(frames_), static_cast<double>(clock_) / dot_clock_hz, total / 1e3,
                 frames_ == 0 ? 0.0 : total / static_cast<double>(frames_), Milliseconds(longest_frame_).count());
}

void HeadlessFrontEnd::script_ran_out(bool waiting) {
    std::fprintf(stderr, "kalvorin: the key script ran out at frame %llu: %s\n",
                 static_cast<unsigned long long>(frames_),
                 waiting ? "the program waits for a key" : "the part looks for a key to end on and none is left");
    end_program(3);
    std::abort();
}

int run_headless(const Options& options) {
    HeadlessFrontEnd front_end(options.script, options.stats);
    if (const Error error = front_end.open_outputs(options)) {
        std::fprintf(stderr, "kalvorin: %s\n", error.message().c_str());
        return 1;
    }
    install_break_signals();
    power_on(front_end, options.heap_bytes);
    front_end.type_due_keys();
    run_demo();
    front_end.end_program(0);
}

}  // namespace kalvorin::front_ends
