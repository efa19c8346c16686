// What a run leaves behind and how it ends, the same for every front end:
// the outputs asked for on the command line (front_ends/outputs/outputs.h;
// --record's GIF or MP4 by the name's format) and the exit code.
//
// The front end says what it must do on its way out (RunEnding): put back
// what it took (the window, the terminal), print its --stats, leave. An
// output that fails ends the run with exit code 1, after taking back what
// the run wrote; at the program's end every output is completed first.
#pragma once

#include <cstdint>
#include <string>

#include "front_ends/command_line/options.h"
#include "front_ends/outputs/outputs.h"
#include "front_ends/outputs/recording.h"
#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

class RunEnding {
public:
    virtual ~RunEnding() = default;

    // Puts back what the front end took (closes the window, gives the
    // terminal back), before anything is said on standard error.
    virtual void put_back() {}

    // --stats, after put_back.
    virtual void print_stats() {}

    // Leaves the process with this exit code (tests unwind instead).
    [[noreturn]] virtual void leave(int code);
};

class RunOutputs {
public:
    RunOutputs(RunEnding& ending, bool stats) : ending_(ending), stats_(stats) {}

    // Checks and prepares the outputs the options ask for (a refused output
    // leaves nothing behind). `when_behind` is the run's clock: a run on a
    // virtual clock (the headless run, the study mode's recorded run) waits
    // for a recording that falls behind; a run in real time (the window, the
    // terminal) never does (recording.h).
    Error open(const Options& options, WhenBehind when_behind);

    // The program waits for a key in text mode: the text dump takes the screen.
    void text_screen_waits(const emulated::Machine& m);

    // The display memory has just received frame `index` (from 0), at emulated
    // time `time` (dots).
    void frame_written(std::uint64_t index, std::int64_t time, const emulated::Machine& m);

    // The program ends with this exit code: the outputs are completed, the
    // front end puts back what it took, prints its --stats and leaves.
    [[noreturn]] void end(int code);

    // An output or the front end failed: what the run wrote is taken back,
    // the front end puts back what it took, the message is said, exit code 1.
    [[noreturn]] void fail(const std::string& message);

    bool active() const { return outputs_.active(); }

private:
    RunEnding& ending_;
    bool stats_;
    Outputs outputs_;
};

}  // namespace kalvorin::front_ends
