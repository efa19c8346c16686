// The timeline of a run: the title, then every frame the program presented,
// numbered from 0 as --dump-frames numbers them, each with what it takes to
// draw it again exactly with the program's own procedures (its part, the
// angles it was rotated with, the DAC's colours) and a hash of the picture
// it presented, which every redraw is checked against.
//
// A run is fixed by its key script, so its timeline is one: the recorder
// watches the program from inside a front end's calls (at each frame and at
// the title's wait) and writes the timeline as the run goes, whether the run
// is a virtual-clock run made for it (timeline_run.h) or a front end's own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

enum class Part : std::uint8_t { solid, glenz };

// "solid" or "glenz".
const char* part_name(Part part);

struct TimelineFrame {
    Part part;
    std::int16_t angle_x;  // the angles rotate_model turned the cube by
    std::int16_t angle_y;
    std::int16_t angle_z;
    std::uint16_t palette;  // Timeline::palettes[palette]: the DAC as the frame was presented
    std::int64_t time;      // when it reached the display memory (dots since power-on)
    std::uint64_t picture;  // picture_hash of the display memory just presented
};

// The text screen while the program waited for the title's key.
struct TitleScreen {
    std::array<emulated::TextCell, static_cast<std::size_t>(emulated::text_columns) * emulated::text_rows> cells{};
    int cursor_column = 0;
    int cursor_row = 0;
    emulated::Palette palette{};
};

// A place on the timeline: the title, or a frame's number.
using TimelinePosition = std::int64_t;
inline constexpr TimelinePosition title_position = -1;

// The frames of one part: [first, end).
struct PartSpan {
    Part part;
    TimelinePosition first;
    TimelinePosition end;
};

struct Timeline {
    std::optional<TitleScreen> title;  // none when the run ended before it
    std::vector<TimelineFrame> frames;
    std::vector<emulated::Palette> palettes;  // each different DAC the frames were shown through
    int exit_code = 0;                        // how the run ended

    TimelinePosition frame_count() const { return static_cast<TimelinePosition>(frames.size()); }
    bool holds(TimelinePosition p) const {
        return p == title_position ? title.has_value() : p >= 0 && p < frame_count();
    }
    const TimelineFrame& frame(TimelinePosition n) const { return frames[static_cast<std::size_t>(n)]; }
    const emulated::Palette& palette_of(TimelinePosition n) const { return palettes[frame(n).palette]; }

    // The parts in the order they were shown (a part has one frame at least).
    std::vector<PartSpan> parts() const;
};

// A 64-bit hash of a 64,000-byte picture, to tell a redraw from another.
std::uint64_t picture_hash(const std::uint8_t* plane);

class TimelineRecorder {
public:
    TimelineRecorder();

    // The program waits for a key in text mode: the first such wait is the title's.
    void text_screen_waits(const emulated::Machine& m);

    // A whole frame has just reached the display memory (the next number), at
    // emulated time `time` (dots).
    void frame_written(const emulated::Machine& m, std::int64_t time);

    // The program ended with this exit code.
    void ended(int code) { timeline_.exit_code = code; }

    const Timeline& timeline() const { return timeline_; }
    Timeline take() { return std::move(timeline_); }

private:
    Timeline timeline_;
    // The angles the next frame is rotated with: the program's starting angles,
    // then the angles as each frame leaves them (stepped for the next).
    std::int16_t next_x_, next_y_, next_z_;
};

}  // namespace kalvorin::front_ends
