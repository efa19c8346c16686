#include "front_ends/study/timeline_run.h"

#include "front_ends/run/run_outputs.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// How the host's run leaves the program's calls when the program ends: it
// unwinds to run_timeline.
struct RunEnded {
    int code;
};

class HostTimelineRun final : public TimelineFrontEnd {
public:
    HostTimelineRun(const std::vector<ScriptItem>& script, RunOutputs* outputs)
        : TimelineFrontEnd(script), outputs_(outputs) {}

private:
    void screen_waits() override {
        if (outputs_ != nullptr) outputs_->text_screen_waits(machine);
    }
    void written(std::uint64_t index, std::int64_t time) override {
        if (outputs_ != nullptr) outputs_->frame_written(index, time, machine);
    }
    [[noreturn]] void leave(int code) override { throw RunEnded{code}; }

    RunOutputs* outputs_;
};

}  // namespace

Timeline run_timeline(const std::vector<ScriptItem>& script, std::uint32_t heap_bytes, RunOutputs* outputs) {
    HostTimelineRun front_end(script, outputs);
    // However the run is left, the machine keeps no pointer to a front end
    // that is gone.
    struct Detach {
        ~Detach() { machine.front_end = &finished_run; }
    } detach;
    try {
        front_end.run(heap_bytes);
    } catch (const RunEnded&) {
        // the timeline holds the exit code
    }
    return front_end.recorder().take();
}

}  // namespace kalvorin::front_ends
