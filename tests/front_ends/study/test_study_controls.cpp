// The study mode's controls: playing at each speed along the frames' own
// times, the overlays' keys, the corner, the pixel, the replay's steps and
// what a command asks of the front end.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "front_ends/study/experiment.h"
#include "front_ends/study/study_controls.h"
#include "front_ends/study/study_status.h"
#include "study_support.h"

namespace kalvorin::testing {
namespace {

// Hands on timeline_of's result by reference, so that timeline has to outlive the call. The tests
// below count on its 720 frames, 0-719.
const Timeline& default_run() { return timeline_of(default_key_script); }

TEST(StudyControls, PlayingMovesAFramePerRefreshTimesTheSpeed) {
    const Timeline& timeline = default_run();
    // The program presents a frame at every refresh (it waits for each retrace).
    for (TimelinePosition n = 1; n < timeline.frame_count(); ++n)
        ASSERT_EQ(timeline.frame(n).time - timeline.frame(n - 1).time, emulated::dots_per_refresh) << n;
    // A case starts paused at frame 100 and 1x; a press of slower halves the speed and one of
    // faster doubles it, within the limits.
    struct Case {
        int slower, faster;  // presses from 1x
        std::int64_t refreshes;
        TimelinePosition then;
    };
    // Only whole frames move the position. Four presses slower give 1/16x: 16 refreshes add up to
    // one frame, 101, while 15 leave it at 100. At 1/2x, 9 refreshes make 4.5 frames and show 104.
    // Seven presses stop at 1/16x, so 32 refreshes reach 102.
    const Case cases[] = {
        {0, 0, 10, 110}, {4, 0, 16, 101}, {4, 0, 15, 100}, {1, 0, 9, 104},
        {0, 1, 10, 120}, {0, 2, 10, 140}, {0, 5, 10, 140},  // 4x is the fastest
        {7, 0, 32, 102},                                    // 1/16x the slowest
    };
    for (const Case& c : cases) {
        StudyControls controls(timeline, 100);
        for (int i = 0; i < c.slower; ++i) controls.apply(StudyCommand::slower);
        for (int i = 0; i < c.faster; ++i) controls.apply(StudyCommand::faster);
        controls.apply(StudyCommand::play_pause);
        ASSERT_TRUE(controls.playing());
        // In steps of one refresh: the speed's fractions add up.
        for (std::int64_t r = 0; r < c.refreshes; ++r) controls.advance(emulated::dots_per_refresh);
        EXPECT_EQ(controls.position(), c.then) << c.slower << " slower, " << c.faster << " faster";
        controls.apply(StudyCommand::play_pause);
        EXPECT_FALSE(controls.playing());
        // Time passed while paused must not count, however long: 100 refreshes would move even the
        // slowest case by six frames.
        controls.advance(100 * emulated::dots_per_refresh);
        EXPECT_EQ(controls.position(), c.then);
    }
}

// Each move of the key list from a place, on the default run: the title,
// then frames 0-359 solid and 360-719 glenz. The title is the place before
// frame 0, so a move back from frame 0 reaches it; ten back stops at frame 0
// on its way.
TEST(StudyControls, TheMovesLandWhereTheKeyListSays) {
    const Timeline& timeline = default_run();
    ASSERT_TRUE(timeline.title.has_value());
    ASSERT_EQ(timeline.frame_count(), 720);
    using C = StudyCommand;
    struct Move {
        TimelinePosition from;
        StudyCommand command;
        TimelinePosition to;
    };
    const Move moves[] = {
        {100, C::frame_forward, 101},
        {100, C::frame_back, 99},
        {0, C::frame_back, title_position},
        {title_position, C::frame_forward, 0},
        {719, C::frame_forward, 719},
        {title_position, C::frame_back, title_position},
        {100, C::ten_forward, 110},
        {715, C::ten_forward, 719},
        {100, C::ten_back, 90},
        {5, C::ten_back, 0},
        {0, C::ten_back, title_position},
        {title_position, C::ten_back, title_position},
        {100, C::next_part, 360},
        {title_position, C::next_part, 0},
        {400, C::next_part, 719},
        {400, C::previous_part, 360},
        {360, C::previous_part, 0},
        {0, C::previous_part, title_position},
        {500, C::to_title, title_position},
        {5, C::to_end, 719},
    };
    for (const Move& m : moves) {
        StudyControls controls(timeline, m.from);
        ASSERT_EQ(controls.position(), m.from);
        controls.apply(m.command);
        EXPECT_EQ(controls.position(), m.to) << "from " << m.from << ", command " << static_cast<int>(m.command);
    }
}

TEST(StudyControls, PlayingStopsAtTheLastFrameAndStartsAgainFromTheFirst) {
    const Timeline& timeline = default_run();
    StudyControls controls(timeline, 715);
    controls.apply(StudyCommand::play_pause);
    // From 715 only four frames are left, so 50 refreshes run far past the end. The position is
    // held at 719 and playing turns itself off, which is what makes the next play_pause a start
    // and not a pause.
    controls.advance(50 * emulated::dots_per_refresh);
    EXPECT_EQ(controls.position(), 719);
    EXPECT_FALSE(controls.playing());
    controls.apply(StudyCommand::play_pause);  // from the end: from frame 0
    EXPECT_EQ(controls.position(), 0);
    controls.advance(3 * emulated::dots_per_refresh);
    EXPECT_EQ(controls.position(), 3);
}

TEST(StudyControls, KeysTurnOverlaysOnAndOffAndChooseTheCornerAndThePixel) {
    const Timeline& timeline = default_run();
    StudyControls controls(timeline, 5);
    const std::pair<StudyCommand, unsigned> toggles[] = {
        {StudyCommand::toggle_faces, overlay_faces},     {StudyCommand::toggle_order, overlay_order},
        {StudyCommand::toggle_corners, overlay_corners}, {StudyCommand::toggle_sort, overlay_sort},
        {StudyCommand::toggle_palette, overlay_palette}, {StudyCommand::toggle_pixel, overlay_pixel},
        {StudyCommand::toggle_numbers, overlay_numbers},
    };
    // The overlays are compared whole, not masked, so a key that also touched another overlay's
    // bit would fail. The second press brings them back to 0, which the next key's check needs.
    for (const auto& [command, overlay] : toggles) {
        controls.apply(command);
        EXPECT_EQ(controls.settings().overlays, overlay);
        controls.apply(command);
        EXPECT_EQ(controls.settings().overlays, 0u);
    }
    // Choosing a corner also turns on the numbers overlay, without a press of its own key.
    controls.apply(StudyCommand::choose_corner, 7);
    EXPECT_EQ(controls.settings().corner, 7);
    EXPECT_EQ(controls.settings().overlays, overlay_numbers);
    // A corner out of range is ignored, not clamped: the choice stays at 7.
    controls.apply(StudyCommand::choose_corner, 9);  // there is no corner 9
    EXPECT_EQ(controls.settings().corner, 7);
    // Turns the numbers off again, so that the check after the pixel's moves can expect the pixel
    // overlay alone.
    controls.apply(StudyCommand::toggle_numbers);

    // The moves are measured from wherever the pixel starts, so the test does not depend on its
    // default place.
    const StudyPoint start = controls.settings().pixel;
    controls.apply(StudyCommand::pixel_left);
    controls.apply(StudyCommand::pixel_up);
    controls.apply(StudyCommand::pixel_up);
    EXPECT_EQ(controls.settings().pixel.x, start.x - 1);
    EXPECT_EQ(controls.settings().pixel.y, start.y - 2);
    EXPECT_EQ(controls.settings().overlays, overlay_pixel);
    // 400 presses are more than the frame's 320 columns or 200 rows, so from any start both
    // coordinates must stop at the last one, 319 and 199, and not wrap round.
    for (int i = 0; i < 400; ++i) {
        controls.apply(StudyCommand::pixel_right);
        controls.apply(StudyCommand::pixel_down);
    }
    EXPECT_EQ(controls.settings().pixel.x, 319);
    EXPECT_EQ(controls.settings().pixel.y, 199);

    // Copying and leaving are handed back as requests for the front end to carry out. Showing the
    // keys is state the controls hold themselves, so it asks for nothing.
    EXPECT_EQ(controls.apply(StudyCommand::copy_text), StudyRequest::copy_text);
    EXPECT_EQ(controls.apply(StudyCommand::leave), StudyRequest::leave);
    EXPECT_EQ(controls.apply(StudyCommand::show_keys), StudyRequest::none);
    EXPECT_TRUE(controls.keys_shown());
    // The view shows the list.
    const StudyView view = draw_study_view(timeline, controls.position(), controls.settings(), 640, 480);
    EXPECT_NE(view.text.find("keys\n" + std::string(study_key_list)), std::string::npos) << view.text;
    controls.apply(StudyCommand::show_keys);
    EXPECT_FALSE(controls.keys_shown());
}

// E goes through the sets of experiments the key list names, in its order,
// each part's alone (none between the rounds); at the title, every set. W
// shows the program's frame or the changed one.
TEST(StudyControls, EGoesThroughThePartsExperimentsAndWShowsTheProgramsFrame) {
    const Timeline& timeline = default_run();
    // The cycle holds every set that can be made, once: of the sixteen sets
    // of the four experiments, those experiment_conflict lets through.
    std::vector<unsigned> possible;
    for (unsigned set = 0; set <= every_experiment; ++set)
        if (std::string(experiment_conflict(set)).empty()) possible.push_back(set);
    std::vector<unsigned> cycle(std::begin(study_experiment_cycle), std::end(study_experiment_cycle));
    std::sort(cycle.begin(), cycle.end());
    EXPECT_EQ(cycle, possible);

    struct Case {
        TimelinePosition at;
        unsigned start;                  // the experiments made before (as --experiment makes them)
        std::vector<const char*> shown;  // after each E, as the key list names them
    };
    const std::vector<const char*> solid = {
        "no-sort", "no-cull", "nearest-first", "no-sort,no-cull", "no-cull,nearest-first", ""};
    const Case cases[] = {
        {0, 0, solid},
        {359, 0, solid},
        {360, 0, {"glenz-fill", "", "glenz-fill"}},
        {719, experiment_no_cull, {"glenz-fill", ""}},  // a solid part's set in the glenz part: on to the next
        {100, experiment_glenz_fill, {"", "no-sort"}},  // and the glenz part's in the solid part
        {100, experiment_no_cull | experiment_nearest_first, {"", "no-sort"}},
        {title_position,
         0,
         {"no-sort", "no-cull", "nearest-first", "no-sort,no-cull", "no-cull,nearest-first", "glenz-fill", ""}},
    };
    for (const Case& c : cases) {
        StudyControls controls(timeline, c.at);
        controls.show_experiments(c.start);
        for (std::size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(controls.apply(StudyCommand::next_experiment), StudyRequest::none);
            EXPECT_EQ(experiment_names(controls.settings().experiments), c.shown[i])
                << "at " << c.at << " from '" << experiment_names(c.start) << "', E pressed " << i + 1 << " times";
        }
        EXPECT_EQ(controls.position(), c.at);
        EXPECT_EQ(controls.settings().overlays, 0u);
    }

    StudyControls controls(timeline, 100);
    controls.apply(StudyCommand::next_experiment);
    EXPECT_FALSE(controls.settings().program_frame);
    controls.apply(StudyCommand::toggle_program_frame);
    EXPECT_TRUE(controls.settings().program_frame);
    controls.apply(StudyCommand::next_experiment);  // another experiment keeps the frame chosen
    EXPECT_TRUE(controls.settings().program_frame);
    EXPECT_EQ(controls.settings().experiments, unsigned{experiment_no_cull});
    controls.apply(StudyCommand::toggle_program_frame);
    EXPECT_FALSE(controls.settings().program_frame);
}

TEST(StudyControls, TheReplaysStepsGoFromTheLastBackToZeroAndResetOnAnotherFrame) {
    const Timeline& timeline = default_run();
    StudyControls controls(timeline, 100);
    // The count includes step 0, so the last step is one less.
    const int last = static_cast<int>(replay_step_count(timeline, 100)) - 1;
    // With no step chosen yet the replay stands at its last one, so forward stays there. It still
    // stores that step and turns the sort overlay on.
    controls.apply(StudyCommand::replay_forward);  // already at the last
    EXPECT_EQ(controls.settings().step, last);
    EXPECT_NE(controls.settings().overlays & overlay_sort, 0u);
    for (int i = 0; i < 3; ++i) controls.apply(StudyCommand::replay_back);
    EXPECT_EQ(controls.settings().step, last - 3);
    for (int i = 0; i < 100; ++i) controls.apply(StudyCommand::replay_back);
    EXPECT_EQ(controls.settings().step, 0);
    // Another frame's replay can have a different number of steps, so the stored step is dropped
    // and not carried over. The sort overlay stays on, and the new frame shows its replay from the
    // last step.
    controls.apply(StudyCommand::frame_forward);
    EXPECT_FALSE(controls.settings().step.has_value());
    EXPECT_NE(controls.settings().overlays & overlay_sort, 0u);
}

TEST(StudyStatusLine, NamesThePartTheFrameTheSpeedAndTheAngles) {
    const Timeline& timeline = default_run();
    StudyControls controls(timeline, title_position);
    // The title is no numbered frame, so its line gives only the run's range and leaves out the
    // angles.
    EXPECT_EQ(study_status_line(timeline, controls), "title  frames 0-719  1x paused");
    controls.jump(412);
    controls.apply(StudyCommand::slower);
    controls.apply(StudyCommand::slower);
    controls.apply(StudyCommand::play_pause);
    const TimelineFrame& f = timeline.frame(412);
    EXPECT_EQ(f.part, Part::glenz);  // the glenz part starts at frame 360
    // Two presses slower make 1/4x. The angles are read from the timeline, so the test checks how
    // the line is put together and not the animation's values.
    EXPECT_EQ(study_status_line(timeline, controls), "glenz  frame 412 of 0-719  1/4x playing  angles x " +
                                                         std::to_string(f.angle_x) + " y " + std::to_string(f.angle_y) +
                                                         " z " + std::to_string(f.angle_z));
    // Nine presses are more than either way needs: two from 1/4x down to 1/16x, then six from
    // there up to 4x. The names must stop at the limits.
    for (int i = 0; i < 9; ++i) controls.apply(StudyCommand::slower);
    EXPECT_EQ(speed_name(controls.speed()), "1/16x");
    for (int i = 0; i < 9; ++i) controls.apply(StudyCommand::faster);
    EXPECT_EQ(speed_name(controls.speed()), "4x");
}

}  // namespace
}  // namespace kalvorin::testing
