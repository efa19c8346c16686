// --record: the presented frames as an animated GIF that loops for ever.
//
// Every other presented frame is kept (frames 0, 2, 4, ...), each image with
// the colours of the palette it was presented with: the first image's
// palette is the file's, and an image whose palette differs carries its own.
// An image is shown for as long as the emulated time runs until the next
// kept frame, and the last one for the two refreshes a kept frame stands
// for. The delays are whole hundredths of a second, each the one that brings
// the running total to the nearest hundredth of the emulated time, so the
// recording keeps the real pace however long it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "front_ends/outputs/recording.h"
#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// Hundredths of a second in `dots` of the dot clock, rounded to nearest (a
// half up).
std::int64_t centiseconds(std::int64_t dots);

// The delay of an image shown `shown` dots after the first kept frame, until
// the next one, `next` dots after it.
std::int64_t image_delay(std::int64_t shown, std::int64_t next);

class GifRecording final : public Recording {
public:
    GifRecording();
    GifRecording(const GifRecording&) = delete;
    GifRecording& operator=(const GifRecording&) = delete;
    ~GifRecording() override;  // an unfinished recording is taken back

    // Creates the file (output_file.h); fails leaving nothing. Each image is
    // written within the call that gives the frame after it: the presenter
    // always waits for it, whatever `when_behind` says.
    Error open(const std::string& path, WhenBehind when_behind) override;

    // Frame `index` (from 0) of 320x200 pixels was presented at emulated time
    // `time` (dots). An image is written once the next kept frame (or the
    // end) tells its delay.
    Error frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels,
                const emulated::Palette& palette) override;

    // Writes the last image and the trailer, still under the file's
    // temporary name: what can fail for want of room fails here.
    Error complete() override;

    // Completes the file and puts it in place. With no frame presented there
    // is no picture to keep: the file is taken back, and that is no failure.
    Error finish() override;

    // Removes the unfinished file.
    void abort() override;

    bool active() const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kalvorin::front_ends
