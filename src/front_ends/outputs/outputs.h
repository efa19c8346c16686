// What a run can leave behind: the presented frames as PNG files
// (frames_folder.h), the text screens as a text file, and an animated GIF
// (gif_recording.h), each output file written as output_file.h tells. A run
// that fails takes back what it made: its unfinished files, its frames and
// the folders it created for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/outputs/frames_folder.h"
#include "front_ends/outputs/gif_recording.h"
#include "front_ends/outputs/indexed_png.h"
#include "front_ends/outputs/result.h"
#include "front_ends/outputs/output_file.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

class Outputs {
public:
    Outputs() = default;
    Outputs(const Outputs&) = delete;
    Outputs& operator=(const Outputs&) = delete;
    ~Outputs() { abort(); }  // removes whatever is unfinished

    // Checks and prepares the outputs asked for (creating the frame folder,
    // which must hold no frame-NNNNN.png yet). A refused output leaves
    // nothing behind.
    Error open(const std::optional<std::string>& dump_frames, const std::optional<std::string>& dump_text,
               const std::optional<std::string>& record);

    // The display memory has just received frame `index` (numbered from 0), at
    // emulated time `time` (dots).
    Error frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels, const Palette& palette);

    // The program waits for a key in text mode: the text dump takes the screen.
    Error text_screen(const Machine& m);

    // Completes and renames every file.
    Error finish();

    // The run failed: removes every unfinished file, the frames written and
    // the folders created for them.
    void abort();

    bool active() const { return frames_.active() || text_path_.has_value() || recording_.active(); }

private:
    FramesFolder frames_;
    GifRecording recording_;

    // The text dump: the screens gathered and written at the end, or each one
    // as it comes when the file is written straight (a pipe, a terminal).
    std::optional<std::string> text_path_;
    OutputFile text_file_;
    std::vector<std::uint8_t> text_;
};

}  // namespace kalvorin::front_ends
