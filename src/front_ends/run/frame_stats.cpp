#include "front_ends/run/frame_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

void IntervalHistogram::add(std::int64_t ns) {
    if (bins_.empty()) bins_.assign(bin_count + 1, 0);
    ++bins_[static_cast<std::size_t>(std::clamp<std::int64_t>(ns / bin_ns, 0, bin_count))];
    ++count_;
    min_ns_ = count_ == 1 ? ns : std::min(min_ns_, ns);
    max_ns_ = std::max(max_ns_, ns);
}

double IntervalHistogram::percentile_ms(double fraction) const {
    if (count_ == 0) return 0.0;
    const auto wanted = static_cast<std::uint64_t>(std::ceil(fraction * static_cast<double>(count_)));
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < bin_count; ++bin) {
        seen += bins_[bin];
        if (seen >= std::max<std::uint64_t>(wanted, 1))
            return std::clamp((static_cast<double>(bin) + 0.5) * bin_ns / 1e6, min_ms(), max_ms());
    }
    return max_ms();
}

void FrameStats::refresh_shown(std::int64_t refresh, bool graphics, std::uint64_t frames_written) {
    ++refreshes_;
    if (!graphics) {
        frame_refresh_ = -1;
        frames_counted_ = frames_written;
        return;
    }
    if (frames_written == frames_counted_) return;
    // A new frame is on the screen (presented now, or unchanged from the last).
    const std::int64_t now = clock_();
    ++frames_presented_;
    if (frame_refresh_ >= 0) {
        refreshes_missed_ += static_cast<std::uint64_t>(std::max<std::int64_t>(refresh - frame_refresh_ - 1, 0));
        intervals_.add(now - frame_ns_);
    }
    frames_counted_ = frames_written;
    frame_refresh_ = refresh;
    frame_ns_ = now;
}

double FrameStats::wall_seconds() const { return static_cast<double>(clock_() - start_ns_) / 1e9; }

namespace {

unsigned long long count(std::uint64_t n) { return static_cast<unsigned long long>(n); }

}  // namespace

std::string FrameStats::run_summary(std::int64_t emulated_time, std::uint64_t frames_written) const {
    char line[160];
    std::snprintf(line, sizeof line, "%.2f s, %llu refreshes (%llu looked at), %llu frames written", wall_seconds(),
                  count(static_cast<std::uint64_t>(emulated::refresh_index(emulated_time) + 1)), count(refreshes_),
                  count(frames_written));
    return line;
}

std::string FrameStats::presentation_summary() const {
    char line[240];
    std::snprintf(line, sizeof line,
                  "%llu presented, %llu refreshes missed; between frames %.3f ms median, %.3f ms 99th percentile "
                  "(%.3f-%.3f ms, %llu intervals)",
                  count(frames_presented_), count(refreshes_missed_), intervals_.percentile_ms(0.5),
                  intervals_.percentile_ms(0.99), intervals_.min_ms(), intervals_.max_ms(), count(intervals_.count()));
    return line;
}

std::string FrameStats::processor_summary() const {
    const double wall = wall_seconds();
    const ProcessorTime cpu = processor_time();
    char line[120];
    std::snprintf(line, sizeof line, "CPU %.2f s user + %.2f s system = %.1f%%", cpu.user, cpu.system,
                  wall > 0 ? 100.0 * (cpu.user + cpu.system) / wall : 0.0);
    return line;
}

}  // namespace kalvorin::front_ends
