#include "front_ends/headless/headless_study.h"

#include <cstdio>
#include <optional>
#include <string>

#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/png_writer.h"
#include "front_ends/run/run_outputs.h"
#include "front_ends/study/study_player.h"
#include "front_ends/study/study_recording.h"
#include "front_ends/study/study_view.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::front_ends {

namespace {

// How the study's run leaves: back to run_headless_study with the exit code,
// the view put in place once the run's outputs are (exit code 0), or taken
// back with them.
struct StudyLeft {
    int code;
};

class StudyEnding : public RunEnding {
public:
    OutputFile view;  // --view's PNG
    OutputFile text;  // --view-text's text

    [[noreturn]] void leave(int code) override {
        if (code == 0) {
            // Completed already: what is left is the renaming into place.
            Error error = view.commit();
            if (!error) error = text.commit();
            if (error) code = say_study_error(1, error.message());
        }
        view.discard();
        text.discard();
        throw StudyLeft{code};
    }
};

}  // namespace

int run_headless_study(const Options& options) {
    const StudyOptions& study = options.study;
    if (!study.view && !study.view_text)
        return say_study_error(2, std::string(study.lesson ? "--lesson" : "--study") +
                                      " writes a view with --headless: give --view FILE.png or --view-text FILE");
    if (study.step && study.frame == study_title) return say_study_error(2, "--step: the title has no replay");
    const auto to_standard_output = [](const std::optional<std::string>& name) {
        return name && *name == standard_output_name;
    };
    if (to_standard_output(study.view) && to_standard_output(study.view_text))
        return say_study_error(2, "--view and --view-text cannot both write to standard output (-)");
    if (options.record == standard_output_name || options.dump_text == standard_output_name) {
        if (to_standard_output(study.view))
            return say_study_error(2, "--view and --record or --dump-text cannot both write to standard output (-)");
        if (to_standard_output(study.view_text))
            return say_study_error(2,
                                   "--view-text and --record or --dump-text cannot both write to standard output (-)");
    }

    StudyEnding ending;
    RunOutputs outputs(ending, false);
    // The run is on a virtual clock: it waits for a recording that falls behind.
    if (const Error error = outputs.open(options, WhenBehind::wait)) return say_study_error(1, error.message());
    bool refused = false;  // a value the run does not have: exit code 2
    try {
        const Timeline timeline = run_timeline(options.script, options.heap_bytes, &outputs);
        prepare_redraws();
        StudyPlayer player(timeline);
        if (const std::string why = player.start(study); !why.empty()) {
            refused = true;
            outputs.fail(why);
        }
        const StudyView view = player.view(study.view_width, study.view_height);
        if (!view.exact)
            outputs.fail("the study's redraw of frame " + std::to_string(study.frame) +
                         " is not the frame the run presented");
        // The view and its text are completed before the run's outputs are
        // (what fails for want of room fails then), and put in place after
        // them (StudyEnding), so that one that fails takes the others back.
        if (study.view) {
            if (const Error error = ending.view.create(*study.view)) outputs.fail(error.message());
            if (const Error error =
                    write_png(ending.view, PngPicture::rgb(view.pixels.data(), view.width, view.height)))
                outputs.fail(error.message());
        }
        if (study.view_text) {
            if (const Error error = ending.text.create(*study.view_text)) outputs.fail(error.message());
            std::fwrite(view.text.data(), 1, view.text.size(), ending.text.stream());
        }
        if (const Error error = ending.view.complete()) outputs.fail(error.message());
        if (const Error error = ending.text.complete()) outputs.fail(error.message());
        outputs.end(0);
    } catch (const StudyLeft& left) {
        if (refused) std::fprintf(stderr, "%s\n", usage_hint);
        return refused ? 2 : left.code;
    }
    return 0;  // outputs.end does not return
}

}  // namespace kalvorin::front_ends
