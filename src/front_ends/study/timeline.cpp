#include "front_ends/study/timeline.h"

#include <cstring>

#include "demo/demo.h"

namespace kalvorin::front_ends {

const char* part_name(Part part) { return part == Part::solid ? "solid" : "glenz"; }

std::vector<PartSpan> Timeline::parts() const {
    std::vector<PartSpan> spans;
    for (TimelinePosition n = 0; n < frame_count(); ++n) {
        if (spans.empty() || spans.back().part != frame(n).part) spans.push_back({frame(n).part, n, n});
        spans.back().end = n + 1;
    }
    return spans;
}

std::uint64_t picture_hash(const std::uint8_t* plane) {
    // Eight bytes at a time, each word mixed in by a multiply and a rotation:
    // a few microseconds for a picture.
    std::uint64_t hash = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < 64000; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, plane + i, sizeof word);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDu;
        hash ^= hash >> 29;
    }
    return hash;
}

TimelineRecorder::TimelineRecorder() : next_x_(start_angle_x), next_y_(start_angle_y), next_z_(start_angle_z) {}

void TimelineRecorder::text_screen_waits(const emulated::Machine& m) {
    if (timeline_.title || !timeline_.frames.empty()) return;
    TitleScreen title;
    title.cells = m.text;
    title.cursor_column = m.cursor_column;
    title.cursor_row = m.cursor_row;
    title.palette = m.dac;
    timeline_.title = title;
}

void TimelineRecorder::frame_written(const emulated::Machine& m, std::int64_t time) {
    TimelineFrame frame{};
    frame.angle_x = next_x_;
    frame.angle_y = next_y_;
    frame.angle_z = next_z_;
    // The part: the solid part shows the colours the mode set left in the DAC;
    // the glenz part begins where the program loads its ramp, the only change
    // of colours in graphics mode.
    if (timeline_.palettes.empty() || timeline_.palettes.back() != m.dac) timeline_.palettes.push_back(m.dac);
    frame.palette = static_cast<std::uint16_t>(timeline_.palettes.size() - 1);
    frame.part = frame.palette == 0 ? Part::solid : Part::glenz;
    frame.time = time;
    frame.picture = picture_hash(m.display_memory.data());
    timeline_.frames.push_back(frame);
    next_x_ = angle_x;
    next_y_ = angle_y;
    next_z_ = angle_z;
}

}  // namespace kalvorin::front_ends
