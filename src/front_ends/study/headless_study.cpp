#include "front_ends/study/headless_study.h"

#include <cstdio>

#include "front_ends/common/outputs.h"
#include "front_ends/common/rgb_png.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::front_ends {

namespace {

int say(int code, const std::string& message) {
    std::fprintf(stderr, "kalvorin: %s\n", message.c_str());
    if (code == 2) std::fprintf(stderr, "%s\n", usage_hint);
    return code;
}

// Why the run has no such place: "" when it has.
std::string missing(const Timeline& timeline, const StudyOptions& study) {
    const std::string frames =
        timeline.frame_count() == 0
            ? "the run presented no frame (it ended with exit code " + std::to_string(timeline.exit_code) + ")"
            : "the run's frames are 0-" + std::to_string(timeline.frame_count() - 1);
    if (study.frame == study_title) return timeline.title ? "" : "--frame title: the run ended before its title screen";
    if (!timeline.holds(study.frame)) return "--frame " + std::to_string(study.frame) + ": " + frames;
    if (study.step) {
        const std::size_t steps = replay_step_count(timeline, study.frame);
        if (static_cast<std::size_t>(*study.step) >= steps)
            return "--step " + std::to_string(*study.step) + ": frame " + std::to_string(study.frame) +
                   "'s replay has steps 0-" + std::to_string(steps - 1);
    }
    return {};
}

}  // namespace

int run_headless_study(const Options& options) {
    const StudyOptions& study = options.study;
    if (!study.view) return say(2, "--study writes a view with --headless: give --view FILE.png");
    if (study.step && study.frame == study_title) return say(2, "--step: the title has no replay");

    Outputs outputs;
    if (const Error error = outputs.open(options.dump_frames, options.dump_text, options.record))
        return say(1, error.message());
    TimelineRun run = run_timeline(options.script, options.heap_bytes, &outputs);
    if (run.output_error) {
        outputs.abort();
        return say(1, run.output_error.message());
    }
    if (const std::string why = missing(run.timeline, study); !why.empty()) {
        outputs.abort();
        return say(2, why);
    }

    prepare_redraws();
    StudySettings settings;
    settings.overlays = study.overlays;
    if (study.pixel) settings.pixel = *study.pixel;
    settings.step = study.step;
    const StudyView view = draw_study_view(run.timeline, study.frame, settings, study.view_width, study.view_height);
    if (!view.exact) {
        outputs.abort();
        return say(
            1, "the study's redraw of frame " + std::to_string(study.frame) + " is not the frame the run presented");
    }

    // The view and the run's outputs are all completed before any is put in
    // place, so that one that fails takes the others back.
    OutputFile file;
    if (Error error = file.create(*study.view)) {
        outputs.abort();
        return say(1, error.message());
    }
    if (Error error = write_rgb_png(file, *study.view, view.pixels.data(), view.width, view.height)) {
        outputs.abort();
        return say(1, error.message());
    }
    if (Error error = outputs.finish()) {
        file.discard();
        return say(1, error.message());
    }
    if (Error error = file.commit()) return say(1, error.message());
    return 0;
}

}  // namespace kalvorin::front_ends
