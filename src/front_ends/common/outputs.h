// What a run can leave behind: the presented frames as PNG files, the text
// screens as a text file, and an animated GIF. Shared by both front ends.
//
// A file is written under a temporary name in its folder and renamed when
// complete, so a name that was asked for never holds a truncated file. A
// symbolic link is followed: the file it points to is written and the link
// stays. What is not a file (standard output as "-", a device, a pipe, a
// terminal) is written straight. A run that fails takes back what it made:
// its unfinished files, its frames and the folders it created for them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

// The name that means standard output, for --record and --dump-text.
inline constexpr const char* standard_output_name = "-";

class Outputs {
public:
    Outputs();
    ~Outputs();  // removes whatever is unfinished

    // Checks and prepares the outputs asked for (creating the frame folder,
    // which must hold no frame-NNNNN.png yet). Returns an error message, or
    // an empty string; a refused output leaves nothing behind.
    std::string open(const std::optional<std::string>& dump_frames, const std::optional<std::string>& dump_text,
                     const std::optional<std::string>& record);

    // The display memory has just received frame `index` (numbered from 0), at
    // emulated time `time` (dots). Returns an error message or "".
    std::string frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels, const Palette& palette);

    // The program waits for a key in text mode.
    std::string text_screen(const Machine& m);

    // Completes and renames every file. Returns an error message or "".
    std::string finish();

    // The run failed: removes every unfinished file, the frames written and
    // the folders created for them.
    void abort();

    bool active() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes one frame as an 8-bit indexed PNG with a 256-entry palette (each
// 6-bit DAC value v written as round(v * 255 / 63)). Returns an error or "".
std::string write_indexed_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
                              const Palette& palette);

}  // namespace kalvorin::front_ends
