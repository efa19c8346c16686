// What the front ends that run on the real clock share for --stats: the cost
// of one kind of work, and the process's processor time.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

// Whether a leak checker (AddressSanitizer's) watches the process.
#if defined(__SANITIZE_ADDRESS__)
#define KALVORIN_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KALVORIN_LEAK_CHECKER 1
#endif
#endif

namespace kalvorin::front_ends {

// The cost of one kind of work: how often, in all, at most.
struct Cost {
    std::uint64_t count = 0;
    std::int64_t total_ns = 0;
    std::int64_t max_ns = 0;

    void add(std::chrono::steady_clock::duration d) {
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
        ++count;
        total_ns += ns;
        max_ns = std::max<std::int64_t>(max_ns, ns);
    }
    double mean_ms() const {
        return count == 0 ? 0.0 : static_cast<double>(total_ns) / static_cast<double>(count) / 1e6;
    }
    double max_ms() const { return static_cast<double>(max_ns) / 1e6; }
};

inline double seconds(const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

// The processor time the process has used so far, user and system, in seconds.
struct ProcessorTime {
    double user = 0, system = 0;
};
inline ProcessorTime processor_time() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// The same, user and system together, in nanoseconds: a processor clock.
inline std::int64_t processor_nanoseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ns = [](const timeval& tv) {
        return static_cast<std::int64_t>(tv.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(tv.tv_usec) * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

}  // namespace kalvorin::front_ends
