#include "front_ends/video/video_recording.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <future>
#include <memory>
#include <system_error>
#include <utility>

#include "front_ends/outputs/quoted.h"

namespace kalvorin::front_ends {

std::int64_t VideoClock::stamp(std::int64_t time) {
    const std::int64_t refresh = emulated::refresh_index(time);
    if (!first_refresh_) first_refresh_ = refresh;
    last_ = std::max(refresh - *first_refresh_, last_ + 1);
    return last_;
}

VideoRecording::VideoRecording(VideoQuality quality, const char* encoder_name)
    : encoder_(std::make_unique<VideoEncoder>(quality, encoder_name)) {}

VideoRecording::VideoRecording(std::unique_ptr<FrameEncoder> encoder) : encoder_(std::move(encoder)) {}

Error VideoRecording::open(const std::string& name, WhenBehind when_behind) {
    abort();
    // A missing encoder first: without it there is nothing to write.
    if (Error missing = encoder_->missing(name)) return missing;
    if (Error error = file_.create(name)) return error;
    queue_.emplace(when_behind, video_frames_in_flight);
    clock_ = VideoClock{};
    aborting_ = false;
    failed_ = false;
    error_ = Error();
    completed_ = false;
    started_ = false;
    // The encoder is opened on its own thread, so that the threads it starts
    // share that thread's priority; open() waits to tell how it went.
    std::promise<Error> opened;
    std::future<Error> outcome = opened.get_future();
    const auto start = [&](auto work) {
        try {
            worker_ = std::thread(std::move(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
    const bool started = start([this, when_behind, opened = std::move(opened)]() mutable {
        // Beside a run that keeps real time, the encoder takes the time left
        // over: the run must never miss a refresh for it.
        if (when_behind == WhenBehind::grow) {
            const auto me = static_cast<id_t>(::gettid());
            ::setpriority(PRIO_PROCESS, me, ::getpriority(PRIO_PROCESS, me) + 10);
        }
        Error error = encoder_->open(file_);
        const bool ok = !error;
        opened.set_value(std::move(error));
        if (ok) encode_frames();
    });
    if (!started) {
        queue_.reset();
        file_.discard();
        return Error("cannot record " +
                     (name == "-" ? std::string("to standard output") : quote(name, std::string::npos)) +
                     ": no thread for the encoder");
    }
    Error error = outcome.get();
    if (error) {
        worker_.join();
        queue_.reset();
        file_.discard();
        return error;
    }
    open_ = true;
    return {};
}

// The encoder's thread.
void VideoRecording::encode_frames() {
    Error error;
    while (std::unique_ptr<VideoFrame> frame = queue_->take()) {
        error = encoder_->encode(frame->pixels.data(), frame->palette, frame->pts);
        queue_->give_back(std::move(frame));
        if (error) break;
    }
    if (!error && !aborting_) error = encoder_->finish();
    if (error) {
        {
            const std::lock_guard lock(error_mutex_);
            error_ = std::move(error);
        }
        failed_ = true;
        queue_->stop();  // a presenter waiting for room goes on, to hear of it
    }
}

Error VideoRecording::worker_error() const {
    const std::lock_guard lock(error_mutex_);
    return error_;
}

Error VideoRecording::frame(std::uint64_t, std::int64_t time, const std::uint8_t* pixels,
                            const emulated::Palette& palette) {
    if (!open_ || completed_ || pixels == nullptr) return {};
    if (failed_) return worker_error();
    if (!queue_->put(pixels, palette, clock_.stamp(time))) return worker_error();
    return {};
}

Error VideoRecording::complete() {
    if (!open_ || completed_) return {};
    queue_->close();
    worker_.join();
    Error error = worker_error();
    started_ = encoder_->started();
    encoder_->close();
    queue_.reset();
    completed_ = true;
    // With no frame presented there is nothing in the file to complete: it
    // is taken back by finish().
    if (!error && started_) error = file_.complete();
    if (error) abort();
    return error;
}

Error VideoRecording::finish() {
    if (!open_) return {};
    if (Error error = complete()) return error;
    open_ = false;
    if (!started_) {
        // No frame was presented: there is no picture to keep.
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
    encoder_->close();
    queue_.reset();
    file_.discard();
    open_ = false;
    completed_ = false;
}

}  // namespace kalvorin::front_ends
