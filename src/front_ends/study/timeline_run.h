// A run made to record its timeline: the program on a virtual clock, keys
// from the key script, exactly as the headless front end runs it (the same
// frames, numbered the same, ending at the same place), and the run's
// outputs (--dump-frames, --dump-text, --record) written as it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "front_ends/common/output_error.h"
#include "front_ends/common/outputs.h"
#include "front_ends/common/script.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

struct TimelineRun {
    Timeline timeline;
    Error output_error;  // an output that failed stopped the run there
};

// Powers the machine on with `heap_bytes` of free memory and runs the program
// to its end with the key script. `outputs`, when given and open, receives the
// run's frames and text screens; it is left for the caller to finish or abort.
// A script that runs out while the program needs a key ends the run there,
// with exit code 3, as headless.
TimelineRun run_timeline(const std::vector<ScriptItem>& script, std::uint32_t heap_bytes, Outputs* outputs = nullptr);

}  // namespace kalvorin::front_ends
