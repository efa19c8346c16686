// --stats of a run on the real clock: the refreshes looked at, the frames
// that reached the screen, the refreshes between two of them that showed
// none, the times between them, and the processor time the run took.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "front_ends/run/pacer.h"
#include "front_ends/run/run_stats.h"

namespace kalvorin::front_ends {

// The times between frames reaching the screen, in bins of 10 us up to 200 ms
// (longer ones counted together), so that a run of any length takes the same
// memory.
class IntervalHistogram {
public:
    void add(std::int64_t ns);
    std::uint64_t count() const { return count_; }
    double min_ms() const { return static_cast<double>(min_ns_) / 1e6; }
    double max_ms() const { return static_cast<double>(max_ns_) / 1e6; }

    // The smallest time that `fraction` of the intervals do not exceed, to
    // the middle of its bin (the longest interval, past the last bin).
    double percentile_ms(double fraction) const;

private:
    static constexpr std::int64_t bin_ns = 10'000;
    static constexpr std::int64_t bin_count = 20'000;
    std::vector<std::uint32_t> bins_;
    std::uint64_t count_ = 0;
    std::int64_t min_ns_ = 0;
    std::int64_t max_ns_ = 0;
};

class FrameStats {
public:
    explicit FrameStats(RealClock clock = steady_nanoseconds) : clock_(clock), start_ns_(clock()) {}

    // The run starts now (the machine is switched on).
    void start() { start_ns_ = clock_(); }

    // A refresh was looked at: `refresh` (its index), with the machine's mode
    // and the frames the program had written by then.
    void refresh_shown(std::int64_t refresh, bool graphics, std::uint64_t frames_written);

    // No frame is expected until the next one comes (the program waits for a
    // key, or the Pause key holds it): the time until then is no interval.
    void no_frame_expected() { frame_refresh_ = -1; }

    std::uint64_t refreshes_looked_at() const { return refreshes_; }
    std::uint64_t frames_presented() const { return frames_presented_; }
    std::uint64_t refreshes_missed() const { return refreshes_missed_; }
    const IntervalHistogram& intervals() const { return intervals_; }

    // Real seconds since the start.
    double wall_seconds() const;

    // "T s, R refreshes (L looked at), F frames written": the run's length,
    // the emulated refreshes up to `emulated_time`, those looked at, and the
    // program's frames.
    std::string run_summary(std::int64_t emulated_time, std::uint64_t frames_written) const;

    // "P presented, M refreshes missed; between frames ... ms median, ... ms
    // 99th percentile (min-max ms, N intervals)".
    std::string presentation_summary() const;

    // "CPU U s user + S s system = P%" since the process started, against
    // the run's length.
    std::string processor_summary() const;

private:
    RealClock clock_;
    std::int64_t start_ns_;
    std::uint64_t refreshes_ = 0;
    std::uint64_t frames_presented_ = 0;
    std::uint64_t refreshes_missed_ = 0;
    std::uint64_t frames_counted_ = 0;  // frames written when a frame last reached the screen
    std::int64_t frame_refresh_ = -1;   // the refresh that showed it; -1: no frame is expected
    std::int64_t frame_ns_ = 0;
    IntervalHistogram intervals_;
};

}  // namespace kalvorin::front_ends
