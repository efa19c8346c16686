// The way from the run to the encoder's thread: the time stamps (a frame's
// refresh, from the first frame's), and the queue, which keeps every frame
// in order, makes a virtual clock wait for room and never makes real time
// wait, and lets a waiting presenter go when the encoder stops; and the
// recording behind a slow encoder, whose presenter waits with only a few
// frames queued when told to wait, and never waits when told to grow.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "front_ends/video/video_frame_queue.h"
#include "front_ends/video/video_recording.h"
#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

using emulated::dots_per_refresh;
using emulated::Palette;
using front_ends::Error;
using front_ends::FrameEncoder;
using front_ends::VideoClock;
using front_ends::VideoFrame;
using front_ends::VideoFrameQueue;
using front_ends::VideoRecording;
using front_ends::WhenBehind;

using namespace std::chrono_literals;

TEST(VideoClock, AFrameIsStampedWithItsRefreshFromTheFirst) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> times;  // dots
        std::vector<std::int64_t> stamps;
    };
    constexpr std::int64_t r = dots_per_refresh;
    const Case cases[] = {
        {"one a refresh, from refresh 5", {5 * r + 100, 6 * r + 100, 7 * r + 100}, {0, 1, 2}},
        {"where in its refresh does not matter", {3 * r, 4 * r + r - 1, 5 * r + r / 2}, {0, 1, 2}},
        {"a frame that stays up three refreshes", {0, r, 4 * r, 5 * r}, {0, 1, 4, 5}},
        {"two in one refresh: the second takes the next", {0, r + 10, r + 20, 3 * r}, {0, 1, 2, 3}},
        {"and it catches up after", {0, 10, 20, 30, 2 * r, 9 * r}, {0, 1, 2, 3, 4, 9}},
    };
    for (const Case& c : cases) {
        VideoClock clock;
        std::vector<std::int64_t> stamps;
        for (std::int64_t t : c.times) stamps.push_back(clock.stamp(t));
        EXPECT_EQ(stamps, c.stamps) << c.what;
    }
}

// A frame whose pixels say its number.
void put(VideoFrameQueue& queue, int n) {
    std::vector<std::uint8_t> pixels(64000, static_cast<std::uint8_t>(n));
    Palette palette{};
    palette[0].red = static_cast<std::uint8_t>(n % 64);
    ASSERT_TRUE(queue.put(pixels.data(), palette, n));
}

TEST(VideoFrameQueue, RealTimeNeverWaitsAndNothingIsDropped) {
    VideoFrameQueue queue(WhenBehind::grow, 4);
    // Nobody takes: the presenter goes on regardless.
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < 300; ++n) put(queue, n);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(queue.most_waiting(), 300u);
    queue.close();
    for (int n = 0; n < 300; ++n) {
        std::unique_ptr<VideoFrame> frame = queue.take();
        ASSERT_NE(frame, nullptr) << n;
        EXPECT_EQ(frame->pts, n);
        EXPECT_EQ(frame->pixels[12345], n % 256);
        EXPECT_EQ(frame->palette[0].red, n % 64);
        queue.give_back(std::move(frame));
    }
    EXPECT_EQ(queue.take(), nullptr);
}

TEST(VideoFrameQueue, AVirtualClockWaitsForRoom) {
    VideoFrameQueue queue(WhenBehind::wait, 2);
    put(queue, 0);
    put(queue, 1);
    std::atomic<bool> third_in{false};
    std::thread presenter([&] {
        put(queue, 2);
        third_in = true;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(third_in) << "a full queue took a third frame";
    std::unique_ptr<VideoFrame> first = queue.take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pts, 0);
    presenter.join();
    EXPECT_TRUE(third_in);
    EXPECT_EQ(queue.most_waiting(), 2u);
    queue.close();
    for (int n : {1, 2}) {
        std::unique_ptr<VideoFrame> frame = queue.take();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->pts, n);
    }
    EXPECT_EQ(queue.take(), nullptr);
}

// The encoder stops (an error): a presenter waiting for room returns at
// once with a refusal, and so does every later frame.
TEST(VideoFrameQueue, AStoppedTakerLetsAWaitingPresenterGo) {
    VideoFrameQueue queue(WhenBehind::wait, 1);
    put(queue, 0);
    std::vector<std::uint8_t> pixels(64000, 1);
    auto waiting = std::async(std::launch::async, [&] { return queue.put(pixels.data(), Palette{}, 1); });
    EXPECT_EQ(waiting.wait_for(200ms), std::future_status::timeout);
    queue.stop();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(queue.put(pixels.data(), Palette{}, 2));
    EXPECT_EQ(queue.take(), nullptr);
}

// A taker waiting for a frame hears of the end.
TEST(VideoFrameQueue, ClosingWakesAWaitingTaker) {
    VideoFrameQueue queue(WhenBehind::wait, 4);
    auto taken = std::async(std::launch::async, [&] { return queue.take(); });
    EXPECT_EQ(taken.wait_for(200ms), std::future_status::timeout);
    queue.close();
    ASSERT_EQ(taken.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(taken.get(), nullptr);
}

// An encoder that takes no frame until it is let go, then takes them all,
// noting each one's time stamp.
class HeldEncoder final : public FrameEncoder {
public:
    struct Seen {
        std::mutex mutex;
        std::condition_variable let_go_changed;
        bool let_go = false;
        std::vector<std::int64_t> stamps;

        void go() {
            {
                const std::lock_guard lock(mutex);
                let_go = true;
            }
            let_go_changed.notify_all();
        }
    };

    explicit HeldEncoder(Seen& seen) : seen_(seen) {}

    Error missing(const std::string&) const override { return {}; }
    Error open(front_ends::VideoFile&) override { return {}; }
    Error encode(const std::uint8_t*, const Palette&, std::int64_t pts) override {
        std::unique_lock lock(seen_.mutex);
        seen_.let_go_changed.wait(lock, [&] { return seen_.let_go; });
        seen_.stamps.push_back(pts);
        started_ = true;
        return {};
    }
    Error finish() override { return {}; }
    bool started() const override { return started_; }
    void close() override {}

private:
    Seen& seen_;
    bool started_ = false;
};

// Polls for `done` for up to 10 s; whether it came.
template <typename Done>
bool comes_within_seconds(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SlowEncoder : public WorkFolderTest {};

// The encoder holds the first frame it takes. Told to wait, the presenter
// stops once the encoder holds one frame and room's worth wait (the frame
// after them waits for room); told to grow, it presents every frame and all
// of them but the held one wait. Let go, the encoder gets every frame, in
// order, either way.
TEST_F(SlowEncoder, ThePresenterWaitsWithAFewFramesQueuedOnlyWhenToldToWait) {
    constexpr int frames = 40;
    constexpr std::size_t room = front_ends::video_frames_in_flight;
    const std::vector<std::uint8_t> pixels(64000, 9);
    for (const WhenBehind when_behind : {WhenBehind::wait, WhenBehind::grow}) {
        const bool wait = when_behind == WhenBehind::wait;
        SCOPED_TRACE(wait ? "told to wait" : "told to grow");
        HeldEncoder::Seen seen;
        VideoRecording recording(std::make_unique<HeldEncoder>(seen));
        ASSERT_EQ(recording.open((dir / "run.mp4").string(), when_behind).message(), "");
        std::atomic<int> presented{0};
        std::thread presenter([&] {
            for (int n = 0; n < frames; ++n) {
                EXPECT_EQ(recording.frame(n, n * dots_per_refresh, pixels.data(), Palette{}).message(), "");
                ++presented;
            }
        });
        const bool settled = comes_within_seconds([&] { return presented == frames || recording.times_waited() > 0; });
        const int presented_before_letting_go = presented;
        const std::size_t waited = recording.times_waited(), most = recording.most_waiting();
        seen.go();  // whatever happened: the presenter must not be left waiting
        presenter.join();
        ASSERT_TRUE(settled) << "the presenter neither went on nor waited for room";
        if (wait) {
            EXPECT_GE(waited, 1u);
            EXPECT_EQ(most, room);
            EXPECT_GE(presented_before_letting_go, static_cast<int>(room));
            EXPECT_LE(presented_before_letting_go, static_cast<int>(room) + 1);  // and the one the encoder holds
        } else {
            EXPECT_EQ(waited, 0u);
            EXPECT_EQ(presented_before_letting_go, frames);
            EXPECT_GE(most, static_cast<std::size_t>(frames - 1));
        }
        EXPECT_LE(recording.most_waiting(), wait ? room : static_cast<std::size_t>(frames));
        ASSERT_EQ(recording.finish().message(), "");
        std::vector<std::int64_t> in_order(frames);
        for (int n = 0; n < frames; ++n) in_order[static_cast<std::size_t>(n)] = n;
        EXPECT_EQ(seen.stamps, in_order);
        std::filesystem::remove(dir / "run.mp4");
    }
}

}  // namespace
}  // namespace kalvorin::testing
