// A run made to record its timeline: the program on a virtual clock, keys
// from the key script, exactly as the headless front end runs it (the same
// frames, numbered the same, ending at the same place), and the run's
// outputs (--dump-frames, --dump-text, --record) written as it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "front_ends/common/run_outputs.h"
#include "front_ends/common/script.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

// Powers the machine on with `heap_bytes` of free memory and runs the program
// to its end with the key script, recording its timeline. `outputs`, when
// given, receives the run's frames and text screens and is left open for the
// caller to end (an output that fails ends the run through its RunEnding,
// whose leave unwinds out of here). A script that runs out while the program
// needs a key ends the run there, with exit code 3, as headless.
Timeline run_timeline(const std::vector<ScriptItem>& script, std::uint32_t heap_bytes, RunOutputs* outputs = nullptr);

}  // namespace kalvorin::front_ends
