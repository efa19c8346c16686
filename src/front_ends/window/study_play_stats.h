// --stats of the study mode in the window: while it plays, the refreshes
// ticked on the real clock, those a late wake-up passed over (missed), the
// frames shown, and for how many refreshes each was shown (at 1/4x, 4).
// A frame whose showing a pause, a command or the timeline's end cut short
// is counted apart. Nothing here knows SDL.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace kalvorin::front_ends {

class StudyPlayStats {
public:
    // Playing shows a frame from now on (it starts playing, or a command
    // moved it while playing).
    void frame_starts();

    // `passed` refreshes (at least 1) ended with the frame shown; `moved`:
    // after them another frame shows, which starts now.
    void ticked(std::int64_t passed, bool moved);

    // The frame shown stops being played (paused, moved by a command, the
    // end, or the window closed) before its time was up.
    void cut_short();

    std::uint64_t refreshes_ticked() const { return ticked_; }
    std::uint64_t refreshes_missed() const { return missed_; }
    std::uint64_t frames_shown() const { return frames_; }
    std::uint64_t frames_cut_short() const { return cut_short_; }
    // Refreshes shown for -> frames shown that long, of the frames played to their end.
    const std::map<std::int64_t, std::uint64_t>& shown_for() const { return shown_for_; }

    // "2880 refreshes ticked while playing, 0 missed; 720 frames shown while
    // playing; each frame shown for 4 refreshes: 719 frames; 1 cut short
    // (paused, moved or at the end)", the most common length first.
    std::string summary() const;

private:
    std::uint64_t ticked_ = 0;
    std::uint64_t missed_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t cut_short_ = 0;
    std::map<std::int64_t, std::uint64_t> shown_for_;
    bool showing_ = false;      // a frame is being played
    std::int64_t current_ = 0;  // refreshes it has been shown for
};

}  // namespace kalvorin::front_ends
