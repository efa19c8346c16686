#include "front_ends/study/timeline_run.h"

#include <cstdio>
#include <cstdlib>

#include "demo/demo.h"
#include "pc_emulated/front_end.h"

namespace kalvorin::front_ends {

namespace {

// How the front end leaves the program's calls when the program ends: the
// run unwinds to run_timeline.
struct RunEnded {
    int code;
};

class TimelineFrontEnd : public FrontEnd {
public:
    TimelineFrontEnd(const std::vector<ScriptItem>& script, RunOutputs* outputs) : script_(script), outputs_(outputs) {}

    void type_due_keys() { script_.type_due(frames_); }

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
        recorder_.text_screen_waits(machine);
        if (outputs_ != nullptr) outputs_->text_screen_waits(machine);
    }
    void frame_written() override {
        recorder_.frame_written(machine, clock_);
        if (outputs_ != nullptr) outputs_->frame_written(frames_, clock_, machine);
        ++frames_;
        type_due_keys();
    }
    [[noreturn]] void end_program(int code) override {
        std::fflush(stdout);
        throw RunEnded{code};
    }

    TimelineRecorder& recorder() { return recorder_; }

private:
    ScriptPlayer script_;
    RunOutputs* outputs_;
    TimelineRecorder recorder_;
    std::int64_t clock_ = 0;
    std::uint64_t frames_ = 0;
};

// The machine's front end once the run is over: the study's redraws call
// nothing of it, and a program that ended cannot end again.
class FinishedRun : public FrontEnd {
public:
    std::int64_t now() override { return 0; }
    void wait_until(std::int64_t) override {}
    void await_key() override { std::abort(); }
    [[noreturn]] void end_program(int) override { std::abort(); }
};

}  // namespace

Timeline run_timeline(const std::vector<ScriptItem>& script, std::uint32_t heap_bytes, RunOutputs* outputs) {
    TimelineFrontEnd front_end(script, outputs);
    // However the run is left, the machine keeps no pointer to a front end
    // that is gone.
    struct Detach {
        ~Detach() {
            static FinishedRun finished;
            machine.front_end = &finished;
        }
    } detach;
    power_on(front_end, heap_bytes);
    int code = 0;
    try {
        front_end.type_due_keys();
        run_demo();
        front_end.end_program(0);
    } catch (const RunEnded& ended) {
        code = ended.code;
    }
    front_end.recorder().ended(code);
    return front_end.recorder().take();
}

}  // namespace kalvorin::front_ends
