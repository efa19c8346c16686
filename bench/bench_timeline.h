// The default run's timeline, recorded once, for the study mode's benchmarks.
#pragma once

#include "front_ends/command_line/options.h"
#include "front_ends/command_line/script.h"
#include "front_ends/study/frame_redraw.h"
#include "front_ends/study/timeline_run.h"

namespace kalvorin::bench {

inline const front_ends::Timeline& default_timeline() {
    static const front_ends::Timeline timeline = [] {
        front_ends::Timeline made =
            front_ends::run_timeline(*front_ends::parse_script(front_ends::default_key_script), 600 * 1024);
        front_ends::prepare_redraws();
        return made;
    }();
    return timeline;
}

}  // namespace kalvorin::bench
