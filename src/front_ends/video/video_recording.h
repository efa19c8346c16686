// --record FILE.mp4: every presented frame as H.264 in MP4, encoded on a
// thread of its own (video_encoder.h says what is made): a recording as
// front_ends/outputs/recording.h says, which the outputs hold as they hold
// the GIF. The run hands each frame over as it reaches the display memory,
// with the emulated time it did; a frame's time stamp is its refresh,
// counted from the first frame's, so a frame that stayed up for several
// refreshes lasts that long.
//
// Nothing is dropped. A run on a virtual clock waits when the encoder is
// behind (WhenBehind::wait: at most a few frames wait for it); one that
// keeps real time never waits (WhenBehind::grow: the frames queue up, and
// the encoder's threads run nicer than the run's). An error of the encoder
// or of the writing is reported by the next call after it and by complete()
// and finish(); the recording is then over and abort() removes what it
// wrote.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "front_ends/outputs/recording.h"
#include "front_ends/outputs/result.h"
#include "front_ends/video/video_encoder.h"
#include "front_ends/video/video_file.h"
#include "front_ends/video/video_frame_queue.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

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

// The frames that may wait for the encoder when the presenter waits for room.
inline constexpr std::size_t video_frames_in_flight = 8;

class VideoRecording final : public Recording {
public:
    // The MP4 at this quality, made by libavcodec's `encoder_name`
    // (video_encoder_name(quality) when null; the tests name one that is not
    // there).
    explicit VideoRecording(VideoQuality quality = VideoQuality::share, const char* encoder_name = nullptr);

    // The frames handed to `encoder` instead.
    explicit VideoRecording(std::unique_ptr<FrameEncoder> encoder);

    ~VideoRecording() override { abort(); }
    VideoRecording(const VideoRecording&) = delete;
    VideoRecording& operator=(const VideoRecording&) = delete;

    // Opens `name` ("-" is standard output) and the encoder; a missing
    // encoder is told first, before any file is made. A refusal leaves
    // nothing behind.
    Error open(const std::string& name, WhenBehind when_behind) override;

    // The display memory has just received a frame, at emulated time `time`
    // (dots); which frame it is does not matter here. With WhenBehind::wait
    // this waits while the encoder is behind.
    Error frame(std::uint64_t index, std::int64_t time, const std::uint8_t* pixels,
                const emulated::Palette& palette) override;

    // Encodes what is left, completes the MP4 and closes the file, still
    // under its temporary name.
    Error complete() override;

    // Completes the MP4 and gives the file its name (no frame recorded: no
    // file).
    Error finish() override;

    // The run failed: stops the encoder and removes what was written.
    void abort() override;

    bool active() const override { return open_; }

    // The most frames that waited for the encoder at once, and how many
    // times the presenter found no room and waited for it.
    std::size_t most_waiting() const { return queue_ ? queue_->most_waiting() : 0; }
    std::size_t times_waited() const { return queue_ ? queue_->times_waited() : 0; }

private:
    void encode_frames();
    Error worker_error() const;

    std::unique_ptr<FrameEncoder> encoder_;
    VideoFile file_;
    std::optional<VideoFrameQueue> queue_;
    VideoClock clock_;
    std::thread worker_;
    bool open_ = false;
    bool completed_ = false;
    bool started_ = false;  // whether the encoder made any byte
    std::atomic<bool> aborting_{false};
    std::atomic<bool> failed_{false};
    mutable std::mutex error_mutex_;
    Error error_;
};

}  // namespace kalvorin::front_ends
