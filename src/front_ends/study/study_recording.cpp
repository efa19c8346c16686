#include "front_ends/study/study_recording.h"

#include <cstdio>

#include "front_ends/run/run_outputs.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/study_player.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::front_ends {

namespace {

// How the recording run ends: back to record_study_run with its exit code
// (0 once the outputs are complete).
struct RecordingLeft {
    int code;
};

class RecordingEnding final : public RunEnding {
public:
    [[noreturn]] void leave(int code) override { throw RecordingLeft{code}; }
};

}  // namespace

int say_study_error(int code, const std::string& message) {
    std::fprintf(stderr, "kalvorin: %s\n", message.c_str());
    if (code == 2) std::fprintf(stderr, "%s\n", usage_hint);
    return code;
}

StudyRecording record_study_run(const Options& options) {
    StudyRecording recording;
    RecordingEnding ending;
    RunOutputs outputs(ending, false);
    // The recorded run is on a virtual clock: it waits for a recording that
    // falls behind, whichever front end shows the study.
    if (const Error error = outputs.open(options, WhenBehind::wait)) {
        recording.code = say_study_error(1, error.message());
        return recording;
    }
    bool refused = false;  // a place the run does not have: exit code 2
    try {
        recording.timeline = run_timeline(options.script, options.heap_bytes, &outputs);
        if (const std::string why = missing_study_start(recording.timeline, options.study); !why.empty()) {
            refused = true;
            outputs.fail(why);
        }
        outputs.end(0);
    } catch (const RecordingLeft& left) {
        if (refused) std::fprintf(stderr, "%s\n", usage_hint);
        recording.code = refused ? 2 : left.code;
    }
    if (recording.code == 0) prepare_redraws();
    return recording;
}

}  // namespace kalvorin::front_ends
