#include "front_ends/video/video_frame_queue.h"

#include <algorithm>
#include <cstring>

namespace kalvorin::front_ends {

VideoFrameQueue::VideoFrameQueue(WhenBehind when_behind, std::size_t room)
    : when_behind_(when_behind), room_(std::max<std::size_t>(room, 1)) {}

bool VideoFrameQueue::put(const std::uint8_t* pixels, const emulated::Palette& palette, std::int64_t pts) {
    std::unique_ptr<VideoFrame> frame;
    {
        std::unique_lock lock(mutex_);
        if (when_behind_ == WhenBehind::wait && !stopped_ && waiting_.size() >= room_) {
            ++times_waited_;
            changed_.wait(lock, [&] { return stopped_ || waiting_.size() < room_; });
        }
        if (stopped_ || closed_) return false;
        if (!spare_.empty()) {
            frame = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // The copy is made outside the lock, so that the taker never waits for it.
    if (frame == nullptr) frame = std::make_unique<VideoFrame>();
    std::memcpy(frame->pixels.data(), pixels, frame->pixels.size());
    frame->palette = palette;
    frame->pts = pts;
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) return false;
        waiting_.push_back(std::move(frame));
        most_waiting_ = std::max(most_waiting_, waiting_.size());
    }
    changed_.notify_all();
    return true;
}

void VideoFrameQueue::close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

std::unique_ptr<VideoFrame> VideoFrameQueue::take() {
    std::unique_ptr<VideoFrame> frame;
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return stopped_ || closed_ || !waiting_.empty(); });
        if (stopped_ || waiting_.empty()) return nullptr;
        frame = std::move(waiting_.front());
        waiting_.pop_front();
    }
    changed_.notify_all();
    return frame;
}

void VideoFrameQueue::give_back(std::unique_ptr<VideoFrame> frame) {
    if (frame == nullptr) return;
    const std::lock_guard lock(mutex_);
    // As many spares as may wait, at most: after a backlog the rest is freed.
    if (spare_.size() < room_) spare_.push_back(std::move(frame));
}

void VideoFrameQueue::stop() {
    std::deque<std::unique_ptr<VideoFrame>> let_go;
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        let_go.swap(waiting_);
    }
    changed_.notify_all();
}

std::size_t VideoFrameQueue::most_waiting() const {
    const std::lock_guard lock(mutex_);
    return most_waiting_;
}

std::size_t VideoFrameQueue::times_waited() const {
    const std::lock_guard lock(mutex_);
    return times_waited_;
}

}  // namespace kalvorin::front_ends
