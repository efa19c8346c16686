// What a run can leave behind: the presented frames as PNG files
// (frames_folder.h), the text screens as a text file, and a recording of
// the frames (recording.h: the GIF or the MP4), each output file written as
// output_file.h tells. A run that fails takes back what it made: its
// unfinished files, its frames and the folders it created for them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/outputs/frames_folder.h"
#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/recording.h"
#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// The outputs a run asks for.
struct OutputsAsked {
    std::optional<std::string> dump_frames;     // the folder of the frames
    std::optional<std::string> dump_text;       // the text dump's file
    std::optional<std::string> record;          // the recording's file
    std::unique_ptr<Recording> recording;       // what writes it (a GIF, an MP4), when `record` is asked for
    WhenBehind when_behind = WhenBehind::wait;  // what the recording does when its writing falls behind
};

class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs() { abort(); }  // removes whatever is unfinished

    // Checks and prepares the outputs asked for: the recording first (an MP4
    // without its encoder is told before any output is made), then the
    // files, the frame folder last (it is created, and must hold no
    // frame-NNNNN.png yet). A refused output leaves nothing behind.
    Error open(OutputsAsked asked);

    // The display memory has just received frame `index` (numbered from 0), at
    // emulated time `time` (dots).
    Error frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels, const emulated::Palette& palette);

    // The program waits for a key in text mode: the text dump takes the screen.
    Error text_screen(const emulated::Machine& m);

    // Completes every file, then puts each in place: one that fails for want
    // of room takes the others back with it.
    Error finish();

    // The run failed: removes every unfinished file, the frames written and
    // the folders created for them.
    void abort();

    bool active() const { return frames_.active() || text_path_.has_value() || (recording_ && recording_->active()); }

private:
    FramesFolder frames_;
    std::unique_ptr<Recording> recording_;

    // The text dump: the screens gathered and written at the end, or each one
    // as it comes when the file is written straight (a pipe, a terminal).
    std::optional<std::string> text_path_;
    OutputFile text_file_;
    std::vector<std::uint8_t> text_;
};

}  // namespace kalvorin::front_ends
