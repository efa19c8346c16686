// --stats of a run on the real clock: the frames that reached the screen, the
// refreshes missed between them, the intervals between frames and their
// percentiles. The real clock is a fake one that the test sets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_ends/run/frame_stats.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

std::int64_t fake_ns = 0;
std::int64_t fake_clock() { return fake_ns; }

constexpr std::int64_t ms = 1'000'000;

// One refresh looked at: the clock at `at_ms`, refresh `refresh`, the mode,
// the frames the program had written by then.
struct Look {
    std::int64_t at_ms;
    std::int64_t refresh;
    bool graphics;
    std::uint64_t frames_written;
};

FrameStats run(const std::vector<Look>& looks) {
    fake_ns = 0;
    FrameStats stats(fake_clock);
    for (const Look& look : looks) {
        fake_ns = look.at_ms * ms;
        stats.refresh_shown(look.refresh, look.graphics, look.frames_written);
    }
    return stats;
}

TEST(FrameStats, CountsTheRefreshesMissedBetweenFrames) {
    // Frames 1 and 2 in refreshes 10 and 11, none new in 12 and 13, frame 3
    // in 14 (two missed), frames 4 and 5 both written by refresh 20 (five
    // missed, one presented).
    const FrameStats stats = run({
        {100, 10, true, 1},
        {114, 11, true, 2},
        {128, 12, true, 2},
        {142, 13, true, 2},
        {157, 14, true, 3},
        {242, 20, true, 5},
    });
    EXPECT_EQ(stats.refreshes_looked_at(), 6u);
    EXPECT_EQ(stats.frames_presented(), 4u);
    EXPECT_EQ(stats.refreshes_missed(), 0u + 2u + 5u);
    EXPECT_EQ(stats.intervals().count(), 3u);
    EXPECT_DOUBLE_EQ(stats.intervals().min_ms(), 14.0);
    EXPECT_DOUBLE_EQ(stats.intervals().max_ms(), 85.0);
}

TEST(FrameStats, NoIntervalAcrossAWaitWithNoFrameExpected) {
    fake_ns = 0;
    FrameStats stats(fake_clock);
    fake_ns = 100 * ms;
    stats.refresh_shown(10, true, 1);
    stats.no_frame_expected();  // the program waits for a key
    fake_ns = 5000 * ms;
    stats.refresh_shown(360, true, 2);
    fake_ns = 5014 * ms;
    stats.refresh_shown(361, true, 3);
    EXPECT_EQ(stats.frames_presented(), 3u);
    EXPECT_EQ(stats.refreshes_missed(), 0u);
    EXPECT_EQ(stats.intervals().count(), 1u);
    EXPECT_DOUBLE_EQ(stats.intervals().max_ms(), 14.0);
}

TEST(FrameStats, ATextScreenCountsNoFrame) {
    // A frame, then the text screen for ten refreshes (the frames counter as
    // it stands), then graphics again: the text screen's refreshes are
    // neither frames nor missed, and the time across them no interval.
    const FrameStats stats = run({
        {100, 10, true, 1},
        {114, 11, false, 1},
        {128, 12, false, 1},
        {242, 20, false, 1},
        {400, 30, true, 1},  // graphics, but no new frame yet
        {414, 31, true, 2},
        {428, 32, true, 3},
    });
    EXPECT_EQ(stats.refreshes_looked_at(), 7u);
    EXPECT_EQ(stats.frames_presented(), 3u);
    EXPECT_EQ(stats.refreshes_missed(), 0u);
    EXPECT_EQ(stats.intervals().count(), 1u);
    // A text screen that counts frames written meanwhile presents none of them.
    const FrameStats text_only = run({{100, 10, false, 0}, {114, 11, false, 4}, {128, 12, false, 9}});
    EXPECT_EQ(text_only.frames_presented(), 0u);
    EXPECT_EQ(text_only.intervals().count(), 0u);
    // Those frames were shown with the text screen: back in graphics, only a
    // frame written after it reaches the screen.
    const FrameStats after_text =
        run({{100, 10, false, 0}, {114, 11, false, 4}, {128, 12, true, 4}, {142, 13, true, 5}});
    EXPECT_EQ(after_text.frames_presented(), 1u);
}

// The percentile is the middle of the first 10 us bin by which `fraction` of
// the intervals are counted (ceil(fraction * count) of them, at least one),
// kept within the shortest and the longest; one past the last bin (200 ms)
// is the longest interval.
TEST(IntervalHistogram, PercentilesAreTheMiddlesOfTheirBins) {
    struct Case {
        std::vector<std::int64_t> ns;
        double fraction;
        double ms;
    };
    const std::vector<std::int64_t> one_to_ten = {1 * ms, 2 * ms, 3 * ms, 4 * ms, 5 * ms,
                                                  6 * ms, 7 * ms, 8 * ms, 9 * ms, 10 * ms};
    std::vector<std::int64_t> refreshes(99, 14'268'124);  // 99 refreshes and one long frame
    refreshes.push_back(50 * ms);
    // clang-format off
    const Case cases[] = {
        {one_to_ten, 0.5,  5.005},   // the 5th: bin 500, 5.00-5.01 ms
        {one_to_ten, 0.9,  9.005},   // the 9th
        {one_to_ten, 0.91, 10.0},    // ceil(9.1): the 10th, 10.005 kept to the longest
        {one_to_ten, 0.0,  1.005},   // at least the first
        {one_to_ten, 1.0,  10.0},
        {refreshes,  0.5,  14.268124},  // bin 1426's middle, 14.265 ms, kept to the shortest
        {refreshes,  0.99, 14.268124},  // the 99th
        {refreshes,  1.0,  50.0},
        {{7'300'000},            0.5,  7.3},    // one interval: the bin kept to it
        {{1 * ms, 300 * ms, 400 * ms}, 0.5, 400.0},  // past the last bin: the longest
        {{1 * ms, 300 * ms, 400 * ms}, 0.3, 1.005},
        {{199'991'000, 199'999'999}, 1.0, 199.995},  // the last bin, 199.99-200 ms
        {{9'999, 10'000, 25'000}, 0.5, 0.015},  // bins 0, 1, 2: the 2nd is in bin 1
    };
    // clang-format on
    for (const Case& c : cases) {
        IntervalHistogram histogram;
        for (const std::int64_t ns : c.ns) histogram.add(ns);
        EXPECT_NEAR(histogram.percentile_ms(c.fraction), c.ms, 1e-9)
            << c.ns.size() << " intervals from " << c.ns.front() << " ns, fraction " << c.fraction;
    }
    EXPECT_EQ(IntervalHistogram{}.percentile_ms(0.5), 0.0);
}

TEST(IntervalHistogram, KeepsTheCountAndTheShortestAndLongest) {
    IntervalHistogram histogram;
    for (const std::int64_t ns : {14 * ms, 3 * ms, 900 * ms, 15 * ms}) histogram.add(ns);
    EXPECT_EQ(histogram.count(), 4u);
    EXPECT_DOUBLE_EQ(histogram.min_ms(), 3.0);
    EXPECT_DOUBLE_EQ(histogram.max_ms(), 900.0);
}

TEST(FrameStats, SummariesSayTheCountsAndTimes) {
    fake_ns = 0;
    FrameStats stats(fake_clock);
    fake_ns = 1000 * ms;
    stats.start();
    const std::int64_t at_ms[] = {1000, 1020, 1040, 1070};
    for (std::int64_t refresh = 0; refresh < 4; ++refresh) {
        fake_ns = at_ms[refresh] * ms;
        stats.refresh_shown(refresh, true, static_cast<std::uint64_t>(refresh + 1));
    }
    fake_ns = 3500 * ms;
    EXPECT_DOUBLE_EQ(stats.wall_seconds(), 2.5);
    // 1 s of emulated time is 70.09 refreshes: refreshes 0-70, 71 of them.
    EXPECT_EQ(stats.run_summary(25'175'000, 5), "2.50 s, 71 refreshes (4 looked at), 5 frames written");
    EXPECT_EQ(stats.presentation_summary(),
              "4 presented, 0 refreshes missed; between frames 20.005 ms median, 30.000 ms 99th percentile "
              "(20.000-30.000 ms, 3 intervals)");
}

}  // namespace
}  // namespace kalvorin::front_ends
