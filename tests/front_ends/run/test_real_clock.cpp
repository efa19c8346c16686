// The emulated clock of a run on the real clock: real time as dots, and the time the program
// sees around late wake-ups and stalls.
#include <gtest/gtest.h>

#include "front_ends/run/real_clock.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

TEST(DotConversion, OneSecondIsTheDotClock) {
    EXPECT_EQ(dots_from_nanoseconds(1'000'000'000), 25'175'000);
    EXPECT_EQ(dots_from_nanoseconds(1'000'000), 25'175);
    EXPECT_EQ(dots_from_nanoseconds(39), 0);  // a dot is 39.72 ns
    EXPECT_EQ(dots_from_nanoseconds(40), 1);
    EXPECT_EQ(nanoseconds_for_dots(25'175'000), 1'000'000'000);
    EXPECT_EQ(nanoseconds_for_dots(1), 40);
    EXPECT_EQ(nanoseconds_for_dots(0), 0);
}

TEST(DotConversion, ARefreshIsItsPeriod) {
    // 359,200 dots at 25.175 MHz: 14,268,123.1 ns.
    EXPECT_EQ(nanoseconds_for_dots(dots_per_refresh), 14'268'124);
    EXPECT_EQ(dots_from_nanoseconds(14'268'124), dots_per_refresh);
    EXPECT_EQ(dots_from_nanoseconds(14'268'123), dots_per_refresh - 1);
}

TEST(DotConversion, NoOverflowOverAYearOfRunning) {
    const std::int64_t year_ns = 365LL * 24 * 3600 * 1'000'000'000;
    EXPECT_EQ(dots_from_nanoseconds(year_ns), 365LL * 24 * 3600 * 25'175'000);
    EXPECT_EQ(nanoseconds_for_dots(365LL * 24 * 3600 * 25'175'000), year_ns);
}

TEST(DotConversion, SleepingUntilTheNanosecondGivenReachesTheDotAndNotEarlier) {
    for (std::int64_t dots : {1LL, 2LL, 25'174LL, 25'176LL, 359'199LL, 359'201LL, 123'456'789LL}) {
        const std::int64_t ns = nanoseconds_for_dots(dots);
        EXPECT_GE(dots_from_nanoseconds(ns), dots) << dots;
        EXPECT_LT(dots_from_nanoseconds(ns - 1), dots) << dots;
    }
}

TEST(EmulatedClock, FollowsTheRealClock) {
    EmulatedClock clock;
    EXPECT_EQ(clock.now(0), 0);
    // Calls in between waits see the real time, less at most one refresh.
    EXPECT_EQ(clock.now(5 * dots_per_refresh), 4 * dots_per_refresh);
    clock.reach(5 * dots_per_refresh);
    EXPECT_EQ(clock.now(5 * dots_per_refresh + 10), 5 * dots_per_refresh);
}

TEST(EmulatedClock, ALateWakeUpStillSeesTheRetraceBegin) {
    // The retrace is 2 lines (1,600 dots, 64 us); the host wakes 300 us late.
    EmulatedClock clock;
    const std::int64_t retrace = first_retrace_line * dots_per_line;
    clock.reach(retrace);
    const std::int64_t late = retrace + 7'552;
    EXPECT_EQ(clock.now(late), retrace);
    EXPECT_EQ(input_status_at(clock.now(late)) & status_vertical_retrace, status_vertical_retrace);
}

TEST(EmulatedClock, AfterAStallItCarriesOnFromNowAndNeverGoesBack) {
    EmulatedClock clock;
    clock.reach(1000);
    const std::int64_t after_stall = 30LL * 25'175'000;  // 30 s later
    const std::int64_t t = clock.now(after_stall);
    EXPECT_EQ(t, after_stall - EmulatedClock::max_lag);
    // A deadline already behind the clock does not take it back.
    clock.reach(2000);
    EXPECT_EQ(clock.now(after_stall), t);
}

TEST(EmulatedClock, PacedByTheHostItMovesOnlyWhenTold) {
    EmulatedClock clock(EmulatedClock::Pace::host_refresh);
    EXPECT_EQ(clock.now(10 * dots_per_refresh), 0);
    clock.reach(3 * dots_per_refresh);
    EXPECT_EQ(clock.now(100 * dots_per_refresh), 3 * dots_per_refresh);
}

}  // namespace
}  // namespace kalvorin::front_ends
