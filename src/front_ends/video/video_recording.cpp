#include "front_ends/video/video_recording.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The frames that may wait for the encoder when the presenter waits for room.
constexpr std::size_t frames_in_flight = 8;

}  // namespace

std::int64_t VideoClock::stamp(std::int64_t time) {
    const std::int64_t refresh = refresh_index(time);
    if (!first_refresh_) first_refresh_ = refresh;
    last_ = std::max(refresh - *first_refresh_, last_ + 1);
    return last_;
}

std::string VideoRecording::open(const std::string& name, VideoQuality quality, WhenBehind when_behind,
                                 const char* encoder_name) {
    abort();
    if (encoder_name == nullptr) encoder_name = video_encoder_name(quality);
    // A missing encoder first: without it there is nothing to write.
    if (std::string missing = video_encoder_missing(name, quality, encoder_name); !missing.empty()) return missing;
    if (std::string error = file_.create(name); !error.empty()) return error;
    queue_.emplace(when_behind, frames_in_flight);
    clock_ = VideoClock{};
    aborting_ = false;
    failed_ = false;
    error_.clear();
    // The encoder is opened on its own thread, so that the threads it starts
    // share that thread's priority; open() waits to tell how it went.
    std::promise<std::string> opened;
    std::future<std::string> outcome = opened.get_future();
    const auto start = [&](auto work) {
        try {
            worker_ = std::thread(std::move(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    const bool started = start([this, quality, when_behind, encoder_name, opened = std::move(opened)]() mutable {
        // Beside a front end that keeps real time, the encoder takes the time
        // left over: the front end must never miss a refresh for it.
        if (when_behind == WhenBehind::grow) {
            const auto me = static_cast<id_t>(::gettid());
            ::setpriority(PRIO_PROCESS, me, ::getpriority(PRIO_PROCESS, me) + 10);
        }
        std::string error = encoder_.open(quality, file_, encoder_name);
        const bool ok = error.empty();
        opened.set_value(std::move(error));
        if (ok) encode_frames();
    });
    if (!started) {
        queue_.reset();
        file_.discard();
        return "cannot record " + (name == "-" ? std::string("to standard output") : "'" + name + "'") +
               ": no thread for the encoder";
    }
    std::string error = outcome.get();
    if (!error.empty()) {
        worker_.join();
        queue_.reset();
        file_.discard();
    }
    return error;
}

// The encoder's thread.
void VideoRecording::encode_frames() {
    std::string error;
    while (std::unique_ptr<VideoFrame> frame = queue_->take()) {
        error = encoder_.encode(frame->pixels.data(), frame->palette, frame->pts);
        queue_->give_back(std::move(frame));
        if (!error.empty()) break;
    }
    if (error.empty() && !aborting_) error = encoder_.finish();
    if (!error.empty()) {
        {
            const std::lock_guard lock(error_mutex_);
            error_ = std::move(error);
        }
        failed_ = true;
        queue_->stop();  // a presenter waiting for room goes on, to hear of it
    }
}

std::string VideoRecording::worker_error() const {
    const std::lock_guard lock(error_mutex_);
    return error_;
}

std::string VideoRecording::frame(std::int64_t time, const std::uint8_t* pixels, const Palette& palette) {
    if (!active() || pixels == nullptr) return {};
    if (failed_) return worker_error();
    if (!queue_->put(pixels, palette, clock_.stamp(time))) return worker_error();
    return {};
}

std::string VideoRecording::finish() {
    if (!active()) return {};
    queue_->close();
    worker_.join();
    std::string error = worker_error();
    const bool started = encoder_.started();
    encoder_.close();
    queue_.reset();
    if (!error.empty()) {
        file_.discard();
        return error;
    }
    // No frame was presented: there is no picture to keep.
    if (!started) {
        file_.discard();
        return {};
    }
    return file_.commit();
}

void VideoRecording::abort() {
    if (worker_.joinable()) {
        aborting_ = true;
        queue_->stop();
        worker_.join();
    }
    encoder_.close();
    queue_.reset();
    file_.discard();
}

}  // namespace kalvorin::front_ends
