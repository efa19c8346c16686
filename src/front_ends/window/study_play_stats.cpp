/*
 * Counts how playback went from three events: a frame starts, refreshes pass, or the showing is
 * broken off. Each started frame ends in exactly one place, under its length in shown_for_ or in
 * cut_short_, except the one still showing. So frames_ equals those two totals plus one while
 * showing_ is set.
 */
#include "front_ends/window/study_play_stats.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kalvorin::front_ends {

void StudyPlayStats::frame_starts() {
    if (showing_) cut_short();
    showing_ = true;
    current_ = 0;
    ++frames_;
}

void StudyPlayStats::ticked(std::int64_t passed, bool moved) {
    if (passed <= 0) return;
    ticked_ += static_cast<std::uint64_t>(passed);
    // A tick covering 3 refreshes means 2 went by unseen.
    missed_ += static_cast<std::uint64_t>(passed - 1);
    if (!showing_) frame_starts();
    current_ += passed;
    if (moved) {
        ++shown_for_[current_];
        // Cleared first, or frame_starts() would count the completed frame as cut short as well.
        showing_ = false;
        frame_starts();
    }
}

void StudyPlayStats::cut_short() {
    if (!showing_) return;
    showing_ = false;
    ++cut_short_;
}

std::string StudyPlayStats::summary() const {
    std::string text = std::to_string(ticked_) + " refreshes ticked while playing, " + std::to_string(missed_) +
                       " missed; " + std::to_string(frames_) + " frames shown while playing";
    std::vector<std::pair<std::int64_t, std::uint64_t>> lengths(shown_for_.begin(), shown_for_.end());
    // The map yields lengths in ascending order and the sort is stable, so equally common lengths
    // stay shortest first.
    std::stable_sort(lengths.begin(), lengths.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i == 0)
            text += "; each frame shown for " + std::to_string(lengths[i].first) +
                    " refreshes: " + std::to_string(lengths[i].second) + " frames";
        else
            text += "; " + std::to_string(lengths[i].first) + ": " + std::to_string(lengths[i].second);
    }
    text += "; " + std::to_string(cut_short_) + " cut short (paused, moved or at the end)";
    return text;
}

}  // namespace kalvorin::front_ends
