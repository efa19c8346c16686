// A run made to record its timeline: the program on a virtual clock, keys
// from the key script, exactly as the headless front end runs it (the same
// frames, numbered the same, ending at the same place), and the run's
// outputs (--dump-frames, --dump-text, --record) written as it goes.
//
// The recording front end (TimelineFrontEnd) is the same wherever the run is
// made; only its way out of the program's calls at the end differs: the
// host's run unwinds to run_timeline, the page's leaves through its script
// and reads the timeline from the front end afterwards.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo/demo.h"
#include "front_ends/command_line/script.h"
#include "front_ends/study/timeline.h"
#include "pc_emulated/front_end.h"

namespace kalvorin::front_ends {

class RunOutputs;  // front_ends/run/run_outputs.h

// The front end of a recording run: the virtual clock (a wait ends at once at
// its deadline), the script's keys typed as frames are presented, and the
// timeline recorded from the program's frames and its title. `leave` is the
// way out once the program has ended and the timeline holds its exit code.
class TimelineFrontEnd : public emulated::FrontEnd {
public:
    explicit TimelineFrontEnd(const std::vector<ScriptItem>& script) : script_(script) {}

    // Powers the machine on with `heap_bytes` of free memory and runs the
    // program to its end on this front end; leaves through `leave`.
    [[noreturn]] void run(std::uint32_t heap_bytes) {
        emulated::power_on(*this, heap_bytes);
        script_.type_due(frames_);
        run_demo();
        end_program(0);
        std::abort();  // end_program does not return
    }

    std::int64_t now() override { return clock_; }
    void wait_until(std::int64_t deadline) override {
        if (deadline > clock_) clock_ = deadline;
    }
    // Keys are typed only as frames are presented, and none is presented while
    // the program waits here: with no key due now, none will ever come.
    void await_key() override { end_program(3); }
    // A part ends only on a key: with none waiting and none left to come it
    // would run for ever.
    void no_key_waiting() override {
        if (script_.finished()) end_program(3);
    }
    void text_screen_waits() override {
        recorder_.text_screen_waits(emulated::machine);
        screen_waits();
    }
    void frame_written() override {
        recorder_.frame_written(emulated::machine, clock_);
        written(frames_, clock_);
        ++frames_;
        script_.type_due(frames_);
    }
    [[noreturn]] void end_program(int code) override {
        std::fflush(stdout);
        recorder_.ended(code);
        leave(code);
        std::abort();  // leave does not return
    }

    TimelineRecorder& recorder() { return recorder_; }

protected:
    // What else the run does with its text screen and its frames (the run's
    // outputs), and how it leaves the program's calls (it does not return).
    virtual void screen_waits() {}
    virtual void written(std::uint64_t /*index*/, std::int64_t /*time*/) {}
    [[noreturn]] virtual void leave(int code) = 0;

private:
    ScriptPlayer script_;
    TimelineRecorder recorder_;
    std::int64_t clock_ = 0;
    std::uint64_t frames_ = 0;
};

// The machine's front end once a recording run is over: the study's redraws
// call nothing of it, and a program that ended cannot end again.
class FinishedRun final : public emulated::FrontEnd {
public:
    std::int64_t now() override { return 0; }
    void wait_until(std::int64_t) override {}
    void await_key() override { std::abort(); }
    [[noreturn]] void end_program(int) override { std::abort(); }
};
inline FinishedRun finished_run;

// Powers the machine on with `heap_bytes` of free memory and runs the program
// to its end with the key script, recording its timeline. `outputs`, when
// given, receives the run's frames and text screens and is left open for the
// caller to end (an output that fails ends the run through its RunEnding,
// whose leave unwinds out of here). A script that runs out while the program
// needs a key ends the run there, with exit code 3, as headless.
Timeline run_timeline(const std::vector<ScriptItem>& script, std::uint32_t heap_bytes, RunOutputs* outputs = nullptr);

}  // namespace kalvorin::front_ends
