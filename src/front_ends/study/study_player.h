// The study mode's player, the same in every home that shows it: the start
// the options ask for, the commands by their keys' names, the pointer, and
// playing on the real clock, with what playing showed and missed and the
// processor time it took. A front end makes one from the recorded timeline,
// hands it its keys (by name) and its pointer, wakes it at next_tick_at()
// while it plays, and draws the view of position() with settings() whenever
// they change; its drawing, its events and its clipboard stay its own.
//
// Playing ticks once per emulated VGA refresh on the pacer's real clock
// (70.086 Hz): each tick moves the controls on by a refresh's dots at the
// speed chosen, so at 1/4x each frame, one refresh long, stays for exactly
// four ticks. A wake-up that comes late ticks every refresh that passed (one
// at a time, so that each frame's stay is counted on the timeline's clock);
// the refreshes after the first of them were missed: no view showed them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/command_line/study_keys.h"
#include "front_ends/command_line/study_options.h"
#include "front_ends/run/pacer.h"
#include "front_ends/study/study_controls.h"
#include "front_ends/study/study_view.h"

namespace kalvorin::front_ends {

// A command, with the digit typed for choose_corner.
struct StudyKeyCommand {
    StudyCommand command;
    int digit = 0;
    bool operator==(const StudyKeyCommand&) const = default;
};

// The command of a key by its name in study_keys ("Space", "Shift+Left",
// "PgDn", "Esc", "F", "Shift+J") or by the one character it types ("f", "+",
// "?", " "; a digit 1-8 chooses that corner). "Shift+" and a capital letter
// with no command of its own is the letter's ("Shift+F": F). None for a name
// of no command.
std::optional<StudyKeyCommand> study_command_named(std::string_view name);

// Whether a held key repeats the command: one frame forward or back, and the
// pixel's moves.
bool study_command_repeats(StudyCommand command);

// Why the timeline has no such place to start at (--frame, --step; with
// --lesson, the frame --chapter opens at): "" when it has.
std::string missing_study_start(const Timeline& timeline, const StudyOptions& study);

// The page's address of a view,
// "frame=412&overlay=faces,order&step=3&pixel=10,20&experiment=no-cull&program-frame"
// (the step only while the replay shows, the pixel only when it is not the
// default, the experiments only when there are some, and the program's frame
// shown in their place only with them), as parse_page_study_settings
// (options.h) reads it.
std::string study_address(TimelinePosition position, const StudySettings& settings);

// While playing: the refreshes ticked, the frames shown and how many ticks
// each stayed (at 1/4x, 4), the refreshes missed.
class StudyPlayStats {
public:
    // Playing shows a frame from now on (it starts, or a command moved it).
    void frame_starts();
    // One refresh played; `moved`: after it another frame shows.
    void refresh(bool moved);
    // A wake-up found `due` refreshes come: one shown, the others missed.
    void wake(std::int64_t due);
    // The frame shown stops being played before its time was up (paused,
    // moved by a command, the end).
    void cut_short();

    std::uint64_t refreshes_ticked() const { return ticked_; }
    std::uint64_t refreshes_missed() const { return missed_; }
    std::uint64_t frames_shown() const { return frames_; }
    std::uint64_t frames_played() const { return played_; }  // to their end: the moves on
    std::uint64_t frames_cut_short() const { return cut_short_; }
    // Refreshes stayed -> frames that stayed that long, of those played to their end.
    const std::map<std::int64_t, std::uint64_t>& shown_for() const { return shown_for_; }

    // "2880 refreshes ticked while playing, 0 missed; 720 frames shown while
    // playing; each frame shown for 4 refreshes: 719 frames; 1 cut short
    // (paused, moved or at the end)", the most common stay first.
    std::string summary() const;

private:
    std::uint64_t ticked_ = 0, missed_ = 0, frames_ = 0, played_ = 0, cut_short_ = 0;
    std::map<std::int64_t, std::uint64_t> shown_for_;
    bool showing_ = false;      // a frame is being played
    std::int64_t current_ = 0;  // the refreshes it has stayed
};

// The clocks a player reads: the real clock its pacer follows, and the
// process's processor time (nanoseconds; none: not measured). A wake-up
// plays at most `most_refreshes` (0: every one that passed): after a longer
// stall (a hidden page) the view carries on from where it stood.
struct StudyClocks {
    RealClock real = steady_nanoseconds;
    RealClock processor = nullptr;
    std::int64_t most_refreshes = 0;
};

// What the pointer did at a point of the view last drawn.
enum class StudyPointer {
    rests,    // it is there, and has not moved (the window opened under it; the view changed under it)
    moves,    // it moved there
    presses,  // a click or a tap there
    leaves,   // it left the view
};

// How a home shows the view, besides its settings.
struct StudyLook {
    bool status = false;  // the status line along the view's foot
    bool hint = false;    // the first-open hint (study_hint) until the first command: an interactive home
    bool square_pixels = false;
    bool integer_scale = false;
    StudyMarks marks = StudyMarks::pixels;  // what it draws of the overlays' marks (overlays.h)
    int text_scale = 0;                     // the text's size (0: from the view's size)
};

class StudyPlayer {
public:
    // At frame 0 (or the title where the run has no frame), nothing shown, paused.
    explicit StudyPlayer(const Timeline& timeline, StudyClocks clocks = {});

    // From the start the options name (frame, overlays, pixel, step, the
    // experiments and the program's frame in their place; with --lesson, its
    // chapter's), paused: "" when the timeline has it, else why not, and
    // nothing changes.
    std::string start(const StudyOptions& study);

    const Timeline& timeline() const { return timeline_; }
    const StudyControls& controls() const { return controls_; }
    TimelinePosition position() const { return controls_.position(); }
    const StudySettings& settings() const { return controls_.settings(); }
    bool playing() const { return controls_.playing(); }
    const Pacer& pacer() const { return pacer_; }
    // How many times the place or the settings have changed: a view drawn
    // at one count is the view until the count moves on.
    std::uint64_t changes() const { return changes_; }
    // The view of the place and the settings, width x height pixels.
    StudyView view(int width, int height, const StudyLook& look = {}) const;
    // The view's text (what `c` copies; the status line is not part of it),
    // as a home of that look says it.
    std::string view_text(const StudyLook& look = {}) const;

    // The guided lesson from chapter k (1 to lesson_chapter_count), set up
    // as the chapter opens, paused: its frame (or the timeline's nearest,
    // where the run has not that frame), overlays, experiments, replay step,
    // pixel and corner, its text the view's first panel and its heading
    // first on the status line. From then on Tab and Shift+Tab go to the
    // next chapter and the one before; every other command works as in the
    // study mode.
    void start_lesson(int k);
    // The lesson's chapter shown (none: the study mode).
    std::optional<int> chapter() const { return chapter_; }
    // Back to the study mode, the view as it stands.
    void leave_lesson();

    // Carries out a command; what it asks of the front end besides a new view.
    StudyRequest apply(StudyKeyCommand command);
    // Moves to a place (the scrub bar's).
    void jump(TimelinePosition position);
    // The pointer at view point `at`: a press on the curves moves to the
    // frame under it; over the palette's grid the colour under it is lit;
    // over the picture and no panel, where it moves with the pixel overlay
    // shown, the pixel studied is the one under it, unless pinned. A press
    // there pins the pixel under it (and shows the pixel overlay); a press
    // while pinned unpins it, the pixel then the one under it. Leaving the
    // view keeps the pixel. Returns whether the view changed.
    bool point(const StudyView& view, StudyPoint at, StudyPointer how);

    // The first-open hint (study_hint) until the first command, else "".
    std::string hint() const;

    // While playing: the real clock's reading at which the next refresh is due.
    std::int64_t next_tick_at() const;
    // Plays the refreshes due by now. Returns whether the view changed (the
    // frame moved on, or playing stopped at the last).
    bool tick();

    // The status line: the part, the frame, the speed, playing, the angles.
    std::string status_line() const;
    const StudyPlayStats& play_stats() const { return stats_; }
    // --stats: what playing showed and missed, and with a processor clock the
    // processor's share while playing and over the whole study.
    std::vector<std::string> stats_lines() const;

private:
    void play_starts();
    void play_stops();
    // Counts a change since `position` and `settings`.
    void note(TimelinePosition position, const StudySettings& settings);

    const Timeline& timeline_;
    StudyClocks clocks_;
    StudyControls controls_;
    Pacer pacer_;
    StudyPlayStats stats_;
    // A command has been given (a key, a jump): the first-open hint is gone.
    void commanded();

    std::uint64_t changes_ = 0;
    std::optional<int> chapter_;
    mutable std::map<int, std::vector<std::string>> chapter_texts_;  // measured once each
    bool commanded_ = false;
    std::int64_t ticked_ = 0;  // the refreshes since playing started that were ticked
    std::int64_t made_ns_ = 0, made_cpu_ = 0;
    std::int64_t play_ns_ = 0, play_cpu_ = 0;  // real and processor time while playing
    std::int64_t play_from_ns_ = 0, play_from_cpu_ = 0;
};

}  // namespace kalvorin::front_ends
