#include "front_ends/study/study_player.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <utility>

#include "front_ends/study/experiment.h"
#include "front_ends/study/lesson.h"
#include "front_ends/study/study_status.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

std::optional<StudyKeyCommand> study_command_named(std::string_view name) {
    if (name == " ") name = "Space";
    if (name.size() == 1 && name[0] >= '1' && name[0] <= '8')
        return StudyKeyCommand{StudyCommand::choose_corner, name[0] - '0'};
    const char upper = name.size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))) : '\0';
    for (const StudyKey& key : study_keys) {
        const std::string_view keys = key.keys;
        if (keys == name || (upper != '\0' && keys.size() == 1 && keys[0] == upper))
            return StudyKeyCommand{key.command};
    }
    // A letter with Shift that has no command of its own is the letter's.
    constexpr std::string_view shift = "Shift+";
    if (name.size() == shift.size() + 1 && name.starts_with(shift) &&
        std::isupper(static_cast<unsigned char>(name.back())) != 0)
        return study_command_named(name.substr(shift.size()));
    return std::nullopt;
}

bool study_command_repeats(StudyCommand command) {
    switch (command) {
    case StudyCommand::frame_forward:
    case StudyCommand::frame_back:
    case StudyCommand::pixel_left:
    case StudyCommand::pixel_right:
    case StudyCommand::pixel_up:
    case StudyCommand::pixel_down: return true;
    default: return false;
    }
}

std::string missing_study_start(const Timeline& timeline, const StudyOptions& study) {
    if (study.lesson) {
        const std::int64_t frame = lesson_chapter(study.chapter).frame;
        if (frame == study_title ? timeline.title.has_value() : timeline.holds(frame)) return {};
        return "--chapter " + std::to_string(study.chapter) + " opens at frame " + std::to_string(frame) + ": " +
               (timeline.frame_count() == 0 ? std::string("the run presented no frame")
                                            : "the run's frames are 0-" + std::to_string(timeline.frame_count() - 1));
    }
    if (study.frame == study_title) {
        if (study.step) return "--step: the title has no replay";
        return timeline.title ? "" : "--frame title: the run ended before its title screen";
    }
    if (!timeline.holds(study.frame))
        return "--frame " + std::to_string(study.frame) + ": " +
               (timeline.frame_count() == 0
                    ? "the run presented no frame (it ended with exit code " + std::to_string(timeline.exit_code) + ")"
                    : "the run's frames are 0-" + std::to_string(timeline.frame_count() - 1));
    if (study.step) {
        const std::size_t steps = replay_step_count(timeline, study.frame);
        if (static_cast<std::size_t>(*study.step) >= steps)
            return "--step " + std::to_string(*study.step) + ": frame " + std::to_string(study.frame) +
                   "'s replay has steps 0-" + std::to_string(steps - 1);
    }
    return {};
}

std::string study_address(TimelinePosition position, const StudySettings& settings) {
    std::string address = "frame=" + (position == title_position ? std::string("title") : std::to_string(position));
    int named = 0;
    for (const StudyOverlayName& overlay : study_overlay_names)
        if ((settings.overlays & overlay.bit) != 0)
            address += (named++ == 0 ? "&overlay=" : ",") + std::string(overlay.name);
    if (settings.step && (settings.overlays & overlay_sort) != 0) address += "&step=" + std::to_string(*settings.step);
    if (settings.pixel.x != StudySettings{}.pixel.x || settings.pixel.y != StudySettings{}.pixel.y)
        address += "&pixel=" + std::to_string(settings.pixel.x) + "," + std::to_string(settings.pixel.y);
    if (settings.experiments != 0) address += "&experiment=" + experiment_names(settings.experiments);
    if (settings.experiments != 0 && settings.program_frame) address += "&program-frame";
    return address;
}

// --- What playing showed ---------------------------------------------------------------------------

void StudyPlayStats::frame_starts() {
    if (showing_) cut_short();
    showing_ = true;
    current_ = 0;
    ++frames_;
}

void StudyPlayStats::refresh(bool moved) {
    ++ticked_;
    if (!showing_) frame_starts();
    ++current_;
    if (moved) {
        ++played_;
        ++shown_for_[current_];
        showing_ = false;
        frame_starts();
    }
}

void StudyPlayStats::wake(std::int64_t due) {
    if (due > 1) missed_ += static_cast<std::uint64_t>(due - 1);
}

void StudyPlayStats::cut_short() {
    if (!showing_) return;
    showing_ = false;
    ++cut_short_;
}

std::string StudyPlayStats::summary() const {
    std::string text = std::to_string(ticked_) + " refreshes ticked while playing, " + std::to_string(missed_) +
                       " missed; " + std::to_string(frames_) + " frames shown while playing";
    std::vector<std::pair<std::int64_t, std::uint64_t>> stays(shown_for_.begin(), shown_for_.end());
    std::stable_sort(stays.begin(), stays.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < stays.size(); ++i)
        text += i == 0 ? "; each frame shown for " + std::to_string(stays[i].first) +
                             " refreshes: " + std::to_string(stays[i].second) + " frames"
                       : "; " + std::to_string(stays[i].first) + ": " + std::to_string(stays[i].second);
    return text + "; " + std::to_string(cut_short_) + " cut short (paused, moved or at the end)";
}

// --- The player --------------------------------------------------------------------------------------

StudyPlayer::StudyPlayer(const Timeline& timeline, StudyClocks clocks)
    : timeline_(timeline), clocks_(clocks), controls_(timeline, 0), pacer_(clocks.real) {
    made_ns_ = pacer_.real_now();
    made_cpu_ = clocks_.processor != nullptr ? clocks_.processor() : 0;
}

std::string StudyPlayer::start(const StudyOptions& study) {
    if (std::string why = missing_study_start(timeline_, study); !why.empty()) return why;
    if (study.lesson) {
        start_lesson(study.chapter);
        return {};
    }
    if (playing()) apply({StudyCommand::play_pause});
    const StudySettings before = settings();
    const TimelinePosition from = position();
    controls_.jump(study.frame);
    controls_.show_overlays(study.overlays);
    controls_.show_experiments(study.experiments);
    controls_.show_program_frame(study.program_frame);
    if (study.pixel) controls_.point_at_pixel(*study.pixel);
    if (study.step) controls_.show_step(*study.step);
    note(from, before);
    return {};
}

void StudyPlayer::commanded() {
    if (commanded_) return;
    commanded_ = true;
    ++changes_;  // the hint goes
}

// (Not in the lesson: its chapter's panel guides, and its status line
// begins with the chapter.)
std::string StudyPlayer::hint() const { return commanded_ || chapter_ ? std::string() : std::string(study_hint); }

void StudyPlayer::start_lesson(int k) {
    k = std::clamp(k, 1, lesson_chapter_count);
    if (playing()) apply({StudyCommand::play_pause});
    const StudyOptions start = lesson_start(k);
    const LessonChapter& chapter = lesson_chapter(k);
    controls_.jump(start.frame);
    controls_.show_overlays(start.overlays);
    controls_.show_experiments(start.experiments);
    controls_.show_program_frame(false);
    controls_.point_at_pixel(chapter.pixel);
    controls_.follow_corner(chapter.corner);
    if (start.step) controls_.show_step(*start.step);
    chapter_ = k;
    ++changes_;
}

void StudyPlayer::leave_lesson() {
    if (!chapter_) return;
    chapter_.reset();
    ++changes_;
}

StudyRequest StudyPlayer::apply(StudyKeyCommand command) {
    commanded();
    if (command.command == StudyCommand::next_chapter || command.command == StudyCommand::previous_chapter) {
        if (!chapter_) return StudyRequest::none;
        const int to = *chapter_ + (command.command == StudyCommand::next_chapter ? 1 : -1);
        if (to >= 1 && to <= lesson_chapter_count) start_lesson(to);
        return StudyRequest::none;
    }
    const bool was_playing = playing();
    const TimelinePosition from = position();
    const StudySettings before = settings();
    const StudySpeed speed = controls_.speed();
    const StudyRequest request = controls_.apply(command.command, command.digit);
    note(from, before);
    const bool changed = position() != from || controls_.speed().numerator != speed.numerator ||
                         controls_.speed().denominator != speed.denominator;
    // Playing starts again from now where a command moved it or changed its speed.
    if (was_playing && (!playing() || changed)) play_stops();
    if (playing() && (!was_playing || changed)) play_starts();
    return request;
}

void StudyPlayer::jump(TimelinePosition position) {
    commanded();
    const TimelinePosition from = this->position();
    const StudySettings before = settings();
    controls_.jump(position);
    note(from, before);
    if (playing() && this->position() != from) {
        play_stops();
        play_starts();
    }
}

bool StudyPlayer::point(const StudyView& view, StudyPoint at, StudyPointer how) {
    // A press on the curves: the frame there.
    if (how == StudyPointer::presses)
        if (const std::optional<TimelinePosition> frame = curves_frame_at(view, at.x, at.y)) {
            const std::uint64_t changes = changes_;
            jump(*frame);
            return changes_ != changes;
        }
    const StudySettings before = settings();
    const std::optional<int> colour = how == StudyPointer::leaves ? std::nullopt : palette_colour_at(view, at.x, at.y);
    controls_.point_at_colour(colour);
    // A panel is not the picture, even where it lies over it.
    if (!colour && (how == StudyPointer::moves || how == StudyPointer::presses) && !on_study_panel(view, at.x, at.y)) {
        if (const std::optional<StudyPoint> pixel = frame_point_at(view, at.x, at.y)) {
            if (how == StudyPointer::presses) {
                controls_.show_overlays(before.overlays | overlay_pixel);
                controls_.pin_pixel(!before.pinned);
                controls_.point_at_pixel(*pixel);
            } else if ((settings().overlays & overlay_pixel) != 0 && !settings().pinned) {
                controls_.point_at_pixel(*pixel);
            }
        }
    }
    const std::uint64_t changes = changes_;
    note(position(), before);
    return changes_ != changes;
}

void StudyPlayer::note(TimelinePosition position, const StudySettings& settings) {
    const StudySettings& now = this->settings();
    if (position != this->position() || now.overlays != settings.overlays || now.pixel.x != settings.pixel.x ||
        now.pixel.y != settings.pixel.y || now.step != settings.step || now.corner != settings.corner ||
        now.labels != settings.labels || now.keys != settings.keys || now.lit != settings.lit ||
        now.experiments != settings.experiments || now.program_frame != settings.program_frame ||
        now.pinned != settings.pinned)
        ++changes_;
}

StudyView StudyPlayer::view(int width, int height, const StudyLook& look) const {
    StudySettings shown = settings();
    if (look.status) shown.status = status_line();
    shown.hint = look.hint && !commanded_ && !chapter_;
    shown.playing = playing();
    shown.square_pixels = look.square_pixels;
    shown.integer_scale = look.integer_scale;
    shown.marks = look.marks;
    shown.text_scale = look.text_scale;
    if (chapter_) {
        auto text = chapter_texts_.find(*chapter_);
        if (text == chapter_texts_.end())
            text = chapter_texts_.emplace(*chapter_, lesson_chapter_text(timeline_, *chapter_)).first;
        shown.lesson = lesson_panel(*chapter_, text->second);
    }
    return draw_study_view(timeline_, position(), shown, width, height);
}

std::string StudyPlayer::view_text(const StudyLook& look) const {
    return view(study_view_min_width, study_view_min_height, look).text;
}

std::int64_t StudyPlayer::next_tick_at() const { return pacer_.real_time_of((ticked_ + 1) * dots_per_refresh); }

bool StudyPlayer::tick() {
    if (!playing()) return false;
    const std::int64_t due = refresh_index(pacer_.real_dots()) - ticked_;
    if (due <= 0) return false;
    ticked_ += due;
    stats_.wake(due);
    const TimelinePosition from = position();
    const StudySettings settings_before = settings();
    const std::int64_t played = clocks_.most_refreshes > 0 ? std::min(due, clocks_.most_refreshes) : due;
    for (std::int64_t r = 0; r < played && playing(); ++r) {
        const TimelinePosition before = position();
        controls_.advance(dots_per_refresh);
        stats_.refresh(position() != before);
    }
    if (!playing()) play_stops();  // the last frame
    note(from, settings_before);
    return position() != from || !playing();
}

void StudyPlayer::play_starts() {
    pacer_.start();
    ticked_ = 0;
    stats_.frame_starts();
    play_from_ns_ = pacer_.real_now();
    play_from_cpu_ = clocks_.processor != nullptr ? clocks_.processor() : 0;
}

void StudyPlayer::play_stops() {
    stats_.cut_short();
    play_ns_ += pacer_.real_now() - play_from_ns_;
    if (clocks_.processor != nullptr) play_cpu_ += clocks_.processor() - play_from_cpu_;
}

std::string StudyPlayer::status_line() const {
    const std::string status = study_status_line(timeline_, controls_);
    return chapter_ ? lesson_heading(*chapter_) + "  " + status : status;
}

std::vector<std::string> StudyPlayer::stats_lines() const {
    std::vector<std::string> lines{"study: " + stats_.summary()};
    if (clocks_.processor == nullptr) return lines;
    std::int64_t play_ns = play_ns_, play_cpu = play_cpu_;
    if (playing()) {
        play_ns += pacer_.real_now() - play_from_ns_;
        play_cpu += clocks_.processor() - play_from_cpu_;
    }
    const std::int64_t all_ns = pacer_.real_now() - made_ns_, all_cpu = clocks_.processor() - made_cpu_;
    const auto share = [](std::int64_t cpu, std::int64_t wall) {
        return wall > 0 ? 100.0 * static_cast<double>(cpu) / static_cast<double>(wall) : 0.0;
    };
    char line[160];
    std::snprintf(line, sizeof line,
                  "study: CPU %.1f%% of one core while playing (%.2f s), %.1f%% over the whole %.2f s",
                  share(play_cpu, play_ns), static_cast<double>(play_ns) / 1e9, share(all_cpu, all_ns),
                  static_cast<double>(all_ns) / 1e9);
    lines.emplace_back(line);
    return lines;
}

}  // namespace kalvorin::front_ends
