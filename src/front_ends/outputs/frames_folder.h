// --dump-frames: every presented frame as FOLDER/frame-NNNNN.png (numbered
// from 00000, five digits or more), an 8-bit indexed PNG (png_writer.h).
//
// The folder is created with its missing parents. A folder that holds a
// frame-NNNNN.png already is refused: the frames of an earlier run would be
// taken for this run's. So is one that another run is writing its frames
// into: a run holds an exclusive lock (flock) on its folder from the check
// until it ends. A run that fails takes back the frames it wrote and the
// folders it created, and nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// "frame-00042.png" for frame 42.
std::string frame_name(std::uint64_t index);

// Whether a file's name is a frame's: frame-, five digits or more, .png.
bool is_frame_name(const std::string& name);

class FramesFolder {
public:
    FramesFolder() = default;
    FramesFolder(const FramesFolder&) = delete;
    FramesFolder& operator=(const FramesFolder&) = delete;
    ~FramesFolder() { roll_back(); }  // an unfinished run's frames are taken back

    // Creates the folder, or checks the one there. A refused folder leaves
    // nothing behind.
    Error open(const std::string& folder);

    // Writes frame `index` (320x200 pixels), the frames being written in order.
    Error write(std::uint64_t index, const std::uint8_t* pixels, const emulated::Palette& palette);

    // The run is complete: the frames and the folders stay.
    void keep();

    // Removes the frames written and the folders created, innermost first.
    void roll_back();

    bool active() const { return folder_.has_value(); }

private:
    std::optional<std::string> folder_;
    std::vector<std::filesystem::path> created_folders_;  // innermost first
    bool wrote_frames_ = false;
    std::uint64_t first_frame_ = 0, last_frame_ = 0;
    int lock_ = -1;  // the folder, open and locked while the run writes into it
};

}  // namespace kalvorin::front_ends
