// The study mode's controls, the same in every front end: where on the
// timeline the view stands, what it shows, and playing at a speed. A front
// end turns its key events into StudyCommands (front_ends/command_line/study_keys.h),
// hands them here, and draws the view (study_view.h) of position() with
// settings() whenever they change.
#pragma once

#include <algorithm>
#include <cstdint>

#include "front_ends/command_line/study_keys.h"
#include "front_ends/study/overlays.h"
#include "front_ends/study/timeline.h"

namespace kalvorin::front_ends {

struct StudySpeed {
    int numerator;
    int denominator;  // divides 16
};
inline constexpr StudySpeed study_speeds[] = {{1, 16}, {1, 8}, {1, 4}, {1, 2}, {1, 1}, {2, 1}, {4, 1}};
inline constexpr int normal_speed = 4;  // 1x

// The sets of experiments the study's E key goes through, in turn: every
// set that can be made, none first.
inline constexpr unsigned study_experiment_cycle[] = {
    0u,
    experiment_no_sort,
    experiment_no_cull,
    experiment_nearest_first,
    experiment_no_sort | experiment_no_cull,
    experiment_no_cull | experiment_nearest_first,
    experiment_glenz_fill,
};

// What a command asks of the front end besides a new view. text_down and
// text_up: the view's text a page down or up, where the front end prints it
// beside the picture (the terminal); a view that draws its panels has
// nothing to scroll.
enum class StudyRequest { none, copy_text, leave, text_down, text_up };

class StudyControls {
public:
    // Starts at `start` (a position the timeline holds, else its first).
    StudyControls(const Timeline& timeline, TimelinePosition start = 0);

    TimelinePosition position() const { return position_; }
    const StudySettings& settings() const { return settings_; }
    bool playing() const { return playing_; }
    StudySpeed speed() const { return study_speeds[speed_]; }
    bool keys_shown() const { return settings_.keys; }

    // Carries out a command; `digit` is the one typed with choose_corner.
    StudyRequest apply(StudyCommand command, int digit = 0);

    // Moves to a position (kept within the timeline); the replay's step
    // goes back to the last.
    void jump(TimelinePosition position);

    // The pointer: the pixel the pixel overlay studies (kept within the
    // frame), and the palette colour pointed at (none: no colour lit).
    void point_at_pixel(StudyPoint pixel);
    void point_at_colour(std::optional<int> colour) { settings_.lit = colour; }
    // Pinned, the pixel studied stays where it is as the pointer moves.
    void pin_pixel(bool pinned) { settings_.pinned = pinned; }

    // The overlays shown (StudyOverlay bits), and the sort replay shown at
    // `step` (kept within the frame's replay; none at the title).
    void show_overlays(unsigned overlays) { settings_.overlays = overlays & every_overlay; }
    void show_step(int step);

    // The corner the numbers overlay follows (kept within 1-8).
    void follow_corner(int corner) {
        settings_.corner = static_cast<std::int16_t>(std::clamp(corner, 1, vertex_count));
    }

    // The experiments made on the frame (StudyExperiment bits), and whether
    // the program's own frame shows instead of the changed one.
    void show_experiments(unsigned experiments) { settings_.experiments = experiments & every_experiment; }
    void show_program_frame(bool program) { settings_.program_frame = program; }

    // While playing: `elapsed` dots of real time have passed (the emulated
    // clock's dots, 1x). The view moves along the frames' own times, at the
    // speed, and stops playing at the last frame.
    void advance(std::int64_t elapsed);

private:
    TimelinePosition first() const { return timeline_.title ? title_position : 0; }
    TimelinePosition last() const { return timeline_.frame_count() - 1; }
    void step_replay(int by);
    void toggle(unsigned overlay) { settings_.overlays ^= overlay; }
    void move_pixel(int dx, int dy);
    void next_experiment();
    void jump_to_curves_frame(bool forward, bool order);

    const Timeline& timeline_;
    TimelinePosition position_;
    StudySettings settings_;
    bool playing_ = false;
    int speed_ = normal_speed;
    std::int64_t clock_ = 0;  // while playing: the frames' time reached, in 1/16 dots
};

}  // namespace kalvorin::front_ends
