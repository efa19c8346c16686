// --record: the presented frames as one file, an animated GIF
// (gif_recording.h) or an MP4 (front_ends/video/video_recording.h). The
// outputs (outputs.h) hold either one through this contract, and give it
// every presented frame.
//
// A recording's file is an output file (output_file.h): written under a
// temporary name and renamed when complete, taken back when the run fails.
#pragma once

#include <cstdint>
#include <string>

#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// What a recording does when its writing falls behind the frames, as the run
// that presents them says. A run on a virtual clock (the headless run, the
// study mode's recorded run: any run that does not keep real time) waits for
// it, so that what waits stays bounded. A run in real time must never wait
// (it would miss a refresh): the frames queue up instead, as many as come.
// A recording that writes each frame within the call that gives it (the
// GIF) always makes its presenter wait.
enum class WhenBehind {
    wait,  // the presenter waits for room
    grow,  // the presenter never waits: the frames queue up
};

class Recording {
public:
    virtual ~Recording() = default;  // an unfinished recording is taken back

    // Creates the file (standard output for "-" where the format streams) and
    // what writes it. A refusal leaves nothing behind.
    virtual Error open(const std::string& path, WhenBehind when_behind) = 0;

    // Frame `index` (from 0), 320x200 colour indices shown through `palette`,
    // was presented at emulated time `time` (dots). A failure of the writing
    // is told here or by a later call.
    virtual Error frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels,
                        const emulated::Palette& palette) = 0;

    // Writes what is left and closes the file, still under its temporary
    // name: what can fail for want of room fails here.
    virtual Error complete() = 0;

    // Completes the file and puts it in place. With no frame presented there
    // is no picture to keep: the file is taken back, and that is no failure.
    virtual Error finish() = 0;

    // Stops the writing and removes what was written.
    virtual void abort() = 0;

    // Opened and not yet finished or aborted.
    virtual bool active() const = 0;
};

}  // namespace kalvorin::front_ends
