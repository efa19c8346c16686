// The frames on their way from the run to the recording's encoder, which
// works on a thread of its own. A frame is copied in (its colour indices,
// its palette, its time stamp) and never dropped. What happens when the
// encoder is behind is the presenter's to say (outputs/recording.h's
// WhenBehind): a run on a virtual clock waits for room; one that keeps real
// time must never wait (it would miss a refresh), so the queue grows
// instead.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "front_ends/outputs/recording.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

struct VideoFrame {
    std::array<std::uint8_t, 320 * 200> pixels;
    emulated::Palette palette;
    std::int64_t pts;  // refreshes since the first frame recorded
};

class VideoFrameQueue {
public:
    // `room`: the frames that may wait with WhenBehind::wait (at least 1).
    VideoFrameQueue(WhenBehind when_behind, std::size_t room);

    // The presenter's side. Adds a copy of a frame; false when the taker has
    // stopped (the frame is not kept). With WhenBehind::wait this blocks
    // while `room` frames wait.
    bool put(const std::uint8_t* pixels, const emulated::Palette& palette, std::int64_t pts);

    // No more frames come: take() gives what is left, then nothing.
    void close();

    // The taker's side. The next frame, in order; nullptr once closed and
    // empty, or once stopped. Blocks while there is none.
    std::unique_ptr<VideoFrame> take();

    // Gives a taken frame's buffer back for a later put().
    void give_back(std::unique_ptr<VideoFrame> frame);

    // The taker stops: waiting frames are let go, put() refuses from now on
    // and a put() that waits returns at once.
    void stop();

    // The most frames that have waited at once.
    std::size_t most_waiting() const;

    // How many times a put() found no room and waited for it (never with
    // WhenBehind::grow).
    std::size_t times_waited() const;

private:
    const WhenBehind when_behind_;
    const std::size_t room_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<VideoFrame>> waiting_;
    std::vector<std::unique_ptr<VideoFrame>> spare_;
    std::size_t most_waiting_ = 0;
    std::size_t times_waited_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
};

}  // namespace kalvorin::front_ends
