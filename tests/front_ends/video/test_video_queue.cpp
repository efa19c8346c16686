// The way from the run to the encoder's thread: the time stamps (a frame's
// refresh, from the first frame's), and the queue, which keeps every frame
// in order, makes a virtual clock wait for room and never makes real time
// wait, and lets a waiting presenter go when the encoder stops.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <thread>
#include <vector>

#include "front_ends/video/video_frame_queue.h"
#include "front_ends/video/video_recording.h"

namespace kalvorin::testing {
namespace {

using emulated::dots_per_refresh;
using emulated::Palette;
using front_ends::VideoClock;
using front_ends::VideoFrame;
using front_ends::VideoFrameQueue;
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

}  // namespace
}  // namespace kalvorin::testing
