#include "front_ends/study/study_curves.h"

#include <algorithm>

namespace kalvorin::front_ends {

namespace {

// What the curves were made of: each frame's part, angles and picture hash.
std::uint64_t study_timeline_fingerprint(const Timeline& timeline) {
    std::uint64_t h = 0xcbf29ce484222325u ^ static_cast<std::uint64_t>(timeline.frames.size());
    const auto mix = [&](std::uint64_t v) { h = (h ^ v) * 0x100000001b3u; };
    for (const TimelineFrame& f : timeline.frames) {
        mix(static_cast<std::uint64_t>(f.part));
        mix(static_cast<std::uint16_t>(f.angle_x) |
            static_cast<std::uint64_t>(static_cast<std::uint16_t>(f.angle_y)) << 16 |
            static_cast<std::uint64_t>(static_cast<std::uint16_t>(f.angle_z)) << 32);
        mix(f.picture);
    }
    return h;
}

void make_study_curves(const Timeline& timeline, StudyCurves& curves) {
    const ProgramStateKeeper kept;
    const std::size_t count = timeline.frames.size();
    curves = StudyCurves{};
    curves.turn.resize(count);
    curves.depth.resize(count);
    curves.order.resize(count);
    bool first = true;
    for (std::size_t i = 0; i < count; ++i) {
        FrameFacts facts;
        place_frame(timeline, static_cast<TimelinePosition>(i), facts);
        curves.turn[i][0] = curves.depth[i][0] = curves.order[i][0] = 0;
        for (int f = 1; f <= face_count; ++f) {
            curves.turn[i][f] = facts.turn[f];
            curves.depth[i][f] = facts.depth[f];
            curves.order[i][f] = facts.part == Part::solid ? facts.order[f] : 0;
            if (first) {
                curves.turn_low = curves.turn_high = facts.turn[f];
                curves.depth_low = curves.depth_high = facts.depth[f];
                first = false;
            }
            curves.turn_low = std::min(curves.turn_low, facts.turn[f]);
            curves.turn_high = std::max(curves.turn_high, facts.turn[f]);
            curves.depth_low = std::min(curves.depth_low, facts.depth[f]);
            curves.depth_high = std::max(curves.depth_high, facts.depth[f]);
        }
        if (i == 0) continue;
        bool flipped = false;
        for (int f = 1; f <= face_count; ++f)
            flipped = flipped || (curves.turn[i][f] < 0) != (curves.turn[i - 1][f] < 0);
        if (flipped) curves.flips.push_back(static_cast<TimelinePosition>(i));
        if (timeline.frames[i].part == Part::solid && timeline.frames[i - 1].part == Part::solid &&
            curves.order[i] != curves.order[i - 1])
            curves.order_changes.push_back(static_cast<TimelinePosition>(i));
    }
}

}  // namespace

const StudyCurves& study_curves(const Timeline& timeline) {
    // One, as the views of one timeline at a time are drawn.
    static StudyCurves kept;
    static std::optional<std::uint64_t> made_of;
    const std::uint64_t fingerprint = study_timeline_fingerprint(timeline);
    static std::uint64_t makings = 0;
    if (made_of != fingerprint) {
        made_of.reset();
        make_study_curves(timeline, kept);
        kept.made = ++makings;
        made_of = fingerprint;
    }
    return kept;
}

std::optional<TimelinePosition> study_curves_next(const std::vector<TimelinePosition>& frames, TimelinePosition from,
                                                  bool forward) {
    if (forward) {
        const auto after = std::upper_bound(frames.begin(), frames.end(), from);
        if (after == frames.end()) return std::nullopt;
        return *after;
    }
    const auto at = std::lower_bound(frames.begin(), frames.end(), from);
    if (at == frames.begin()) return std::nullopt;
    return *(at - 1);
}

}  // namespace kalvorin::front_ends
