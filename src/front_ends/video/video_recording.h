// --record FILE.mp4: every presented frame as H.264 in MP4, encoded on a
// thread of its own (video_encoder.h says what is made). The run hands each
// frame over as it reaches the display memory, with the emulated time it did;
// a frame's time stamp is its refresh, counted from the first frame's, so a
// frame that stayed up for several refreshes lasts that long.
//
// Nothing is dropped. A front end on a virtual clock waits when the encoder
// is behind; one that keeps real time never waits (the frames queue up). An
// error of the encoder or of the writing is reported by the next call after
// it and by finish(); the recording is then over and abort() removes what
// it wrote.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pc_emulated/machine.h"
#include "front_ends/video/video_encoder.h"
#include "front_ends/video/video_file.h"
#include "front_ends/video/video_frame_queue.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

// The time stamps of the recording: a frame's refresh, counted from the first
// frame's. A frame that comes within the refresh of the frame before it (the
// screen never showed that one whole) takes the next refresh instead, so
// that every frame is kept and the stamps only go up; the next frame that
// leaves a refresh free is back on its own.
class VideoClock {
public:
    // The time stamp of a frame written at emulated time `time` (dots).
    std::int64_t stamp(std::int64_t time);

private:
    std::optional<std::int64_t> first_refresh_;
    std::int64_t last_ = -1;
};

class VideoRecording {
public:
    VideoRecording() = default;
    ~VideoRecording() { abort(); }
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;

    // Opens `name` ("-" is standard output) and the encoder. `encoder_name`
    // replaces video_encoder_name(quality) (the tests name one that is not
    // there). Returns an error message, or "" (a refusal leaves nothing
    // behind).
    [[nodiscard]] std::string open(const std::string& name, VideoQuality quality, WhenBehind when_behind,
                                   const char* encoder_name = nullptr);

    // The display memory has just received a frame, at emulated time `time`
    // (dots). Returns an error message or "".
    [[nodiscard]] std::string frame(std::int64_t time, const std::uint8_t* pixels, const Palette& palette);

    // Encodes what is left, completes the MP4 and gives the file its name (no
    // frame recorded: no file). Returns an error message or "".
    [[nodiscard]] std::string finish();

    // The run failed: stops the encoder and removes what was written.
    void abort();

    bool active() const { return worker_.joinable(); }

    // The most frames that waited for the encoder at once.
    std::size_t most_waiting() const { return queue_ ? queue_->most_waiting() : 0; }

private:
    void encode_frames();
    std::string worker_error() const;

    VideoFile file_;
    VideoEncoder encoder_;
    std::optional<VideoFrameQueue> queue_;
    VideoClock clock_;
    std::thread worker_;
    std::atomic<bool> aborting_{false};
    std::atomic<bool> failed_{false};
    mutable std::mutex error_mutex_;
    std::string error_;
};

}  // namespace kalvorin::front_ends
