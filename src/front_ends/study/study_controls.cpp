#include "front_ends/study/study_controls.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "front_ends/study/experiment.h"
#include "front_ends/study/study_curves.h"
#include "front_ends/study/study_view.h"

namespace kalvorin::front_ends {

StudyControls::StudyControls(const Timeline& timeline, TimelinePosition start)
    : timeline_(timeline), position_(timeline.holds(start) ? start : 0) {
    // When neither start nor 0 is held, the position falls back to first(), the title if there is
    // one.
    if (!timeline_.holds(position_)) position_ = first();
}

void StudyControls::jump(TimelinePosition position) {
    // With no frames last() is -1; the max keeps the upper bound from falling below first(), as
    // std::clamp requires.
    position_ = std::clamp(position, first(), std::max(last(), first()));
    settings_.step.reset();
}

void StudyControls::step_replay(int by) {
    settings_.overlays |= overlay_sort;
    if (position_ == title_position) return;
    const int steps = static_cast<int>(replay_step_count(timeline_, position_));
    // An unset step stands for the last one, so with 7 steps the first step back goes from 6 to 5.
    // A stored step past the end counts as the last.
    const int now = settings_.step ? std::min(*settings_.step, steps - 1) : steps - 1;
    settings_.step = std::clamp(now + by, 0, steps - 1);
}

void StudyControls::show_step(int step) {
    settings_.step = std::max(step, 0);
    step_replay(0);
    if (position_ == title_position) settings_.step.reset();
}

void StudyControls::point_at_pixel(StudyPoint pixel) {
    settings_.pixel.x = std::clamp(pixel.x, 0, 319);
    settings_.pixel.y = std::clamp(pixel.y, 0, 199);
}

void StudyControls::move_pixel(int dx, int dy) {
    settings_.overlays |= overlay_pixel;
    settings_.pixel.x = std::clamp(settings_.pixel.x + dx, 0, 319);
    settings_.pixel.y = std::clamp(settings_.pixel.y + dy, 0, 199);
}

// The set after the one made in study_experiment_cycle that changes the
// frame's part (none always does: the program's own frame); at the title,
// simply the next.
void StudyControls::next_experiment() {
    const auto cycle = std::begin(study_experiment_cycle);
    const auto count = static_cast<std::ptrdiff_t>(std::size(study_experiment_cycle));
    const std::ptrdiff_t now = std::find(cycle, cycle + count, settings_.experiments) - cycle;  // count: none made
    std::optional<Part> part;
    for (const PartSpan& span : timeline_.parts())
        if (position_ >= span.first && position_ < span.end) part = span.part;
    for (std::ptrdiff_t i = 1; i <= count; ++i) {
        const unsigned next = cycle[(now + i) % count];
        if (next == 0 || !part || experiment_applies(next, *part)) {
            settings_.experiments = next;
            return;
        }
    }
}

// To the next (or the one before) frame where a face flips, or where the
// painter's order changes, showing the curves; where there is none, the view
// stays. From the title, forward is from before frame 0.
void StudyControls::jump_to_curves_frame(bool forward, bool order) {
    settings_.overlays |= overlay_curves;
    if (last() < 0) return;
    const StudyCurves& curves = study_curves(timeline_);
    const std::optional<TimelinePosition> to =
        study_curves_next(order ? curves.order_changes : curves.flips, position_, forward);
    if (to) jump(*to);
}

StudyRequest StudyControls::apply(StudyCommand command, int digit) {
    const std::vector<PartSpan> parts = timeline_.parts();
    switch (command) {
    case StudyCommand::play_pause:
        playing_ = !playing_ && last() >= 0;
        if (playing_) {
            if (position_ == title_position || position_ == last()) jump(0);
            clock_ = timeline_.frame(position_).time * 16;
        }
        break;
    case StudyCommand::frame_forward: jump(position_ + 1); break;
    case StudyCommand::frame_back: jump(position_ - 1); break;
    case StudyCommand::ten_forward: jump(position_ + 10); break;
    case StudyCommand::ten_back:
        // Ten back stops at frame 0 on its way to the title.
        jump(position_ > 0 ? std::max<TimelinePosition>(position_ - 10, 0) : position_ - 10);
        break;
    case StudyCommand::next_part: {
        auto next = std::find_if(parts.begin(), parts.end(), [&](const PartSpan& p) { return p.first > position_; });
        jump(next != parts.end() ? next->first : last());
        break;
    }
    case StudyCommand::previous_part: {
        // The start of the part holding the position, or of the one before
        // when the position is that start.
        TimelinePosition to = first();
        for (const PartSpan& p : parts)
            if (p.first < position_) to = p.first;
        jump(to);
        break;
    }
    case StudyCommand::to_title: jump(first()); break;
    case StudyCommand::to_end: jump(last()); break;
    case StudyCommand::faster: speed_ = std::min(speed_ + 1, static_cast<int>(std::size(study_speeds)) - 1); break;
    case StudyCommand::slower: speed_ = std::max(speed_ - 1, 0); break;
    case StudyCommand::replay_forward: step_replay(1); break;
    case StudyCommand::replay_back: step_replay(-1); break;
    case StudyCommand::toggle_faces: toggle(overlay_faces); break;
    case StudyCommand::toggle_order: toggle(overlay_order); break;
    case StudyCommand::toggle_corners: toggle(overlay_corners); break;
    case StudyCommand::toggle_sort: toggle(overlay_sort); break;
    case StudyCommand::toggle_palette: toggle(overlay_palette); break;
    case StudyCommand::toggle_pixel: toggle(overlay_pixel); break;
    case StudyCommand::toggle_numbers: toggle(overlay_numbers); break;
    case StudyCommand::toggle_turn: toggle(overlay_turn); break;
    case StudyCommand::toggle_side: toggle(overlay_side); break;
    case StudyCommand::toggle_curves: toggle(overlay_curves); break;
    case StudyCommand::next_flip: jump_to_curves_frame(true, false); break;
    case StudyCommand::previous_flip: jump_to_curves_frame(false, false); break;
    case StudyCommand::next_order_change: jump_to_curves_frame(true, true); break;
    case StudyCommand::previous_order_change: jump_to_curves_frame(false, true); break;
    case StudyCommand::toggle_coverage: toggle(overlay_coverage); break;
    case StudyCommand::choose_corner:
        if (digit >= 1 && digit <= vertex_count) {
            settings_.corner = static_cast<std::int16_t>(digit);
            settings_.overlays |= overlay_numbers;
        }
        break;
    case StudyCommand::next_experiment: next_experiment(); break;
    case StudyCommand::toggle_program_frame: settings_.program_frame = !settings_.program_frame; break;
    case StudyCommand::next_chapter:
    case StudyCommand::previous_chapter: break;  // the lesson's (study_player.h)
    case StudyCommand::pixel_left: move_pixel(-1, 0); break;
    case StudyCommand::pixel_right: move_pixel(1, 0); break;
    case StudyCommand::pixel_up: move_pixel(0, -1); break;
    case StudyCommand::pixel_down: move_pixel(0, 1); break;
    case StudyCommand::text_down: return StudyRequest::text_down;
    case StudyCommand::text_up: return StudyRequest::text_up;
    case StudyCommand::copy_text: return StudyRequest::copy_text;
    case StudyCommand::show_keys: settings_.keys = !settings_.keys; break;
    case StudyCommand::leave: return StudyRequest::leave;
    }
    return StudyRequest::none;
}

void StudyControls::advance(std::int64_t elapsed) {
    if (!playing_) return;
    const StudySpeed s = speed();
    // Multiplying by 16 first keeps the division exact, since each denominator divides 16: 3 dots
    // at 1/16 speed add 3 units, so short calls lose no time.
    clock_ += elapsed * 16 * s.numerator / s.denominator;
    TimelinePosition to = position_;
    while (to < last() && timeline_.frame(to + 1).time * 16 <= clock_) ++to;
    // Jumping only on a change keeps the chosen replay step while the frame stays the same.
    if (to != position_) jump(to);
    if (position_ == last()) playing_ = false;
}

}  // namespace kalvorin::front_ends
