// The real-time run's clock: the emulated time on a real clock at the dot
// clock's rate, the Pause key's hold, the cursor's blink and slow motion. The
// real clock is a fake one that the test sets.
#include <gtest/gtest.h>

#include <cstdint>

#include "front_ends/run/pacer.h"
#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

// The fake real clock, in nanoseconds; far from 0, so that an epoch taken
// as 0 shows.
std::int64_t fake_ns = 0;
std::int64_t fake_clock() { return fake_ns; }

constexpr std::int64_t start_ns = 7'000'000'000;
constexpr std::int64_t second = 1'000'000'000;

// The dots of the 25.175 MHz dot clock in a real time, worked out here in one
// division (the clock splits it to avoid overflow): 25,175,000 a second.
constexpr std::int64_t dots_in(std::int64_t ns) { return ns * 25'175'000 / second; }

// The first nanosecond by which `dots` have passed: 1e9 / 25,175,000 ns a dot,
// rounded up.
constexpr std::int64_t first_ns_of(std::int64_t dots) { return (dots * second + 25'174'999) / 25'175'000; }

class PacerOnAFakeClock : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ns = start_ns;
        pacer.start();
    }
    // The real clock moves on by `ns`.
    static void pass(std::int64_t ns) { fake_ns += ns; }

    Pacer pacer{fake_clock};
};

TEST_F(PacerOnAFakeClock, EmulatedTimeFollowsTheRealClockAtTheDotClocksRate) {
    EXPECT_EQ(pacer.real_dots(), 0);
    pass(40);  // a dot is 39.72 ns
    EXPECT_EQ(pacer.real_dots(), 1);
    pass(1'000'000 - 40);
    EXPECT_EQ(pacer.real_dots(), 25'175);  // 25,175 dots a millisecond
    pass(2 * second - 1'000'000);
    EXPECT_EQ(pacer.real_dots(), 50'350'000);
    // The program's clock is never more than one refresh behind the real one,
    // and a wait that ended brings it up to its deadline.
    EXPECT_EQ(pacer.now(), 50'350'000 - 359'200);
    pacer.reach(50'350'000);
    EXPECT_EQ(pacer.now(), 50'350'000);
    EXPECT_EQ(pacer.time(), 50'350'000);
}

TEST_F(PacerOnAFakeClock, StartTakesTheEpochFromTheRealClockNow) {
    pass(3 * second);
    EXPECT_EQ(pacer.real_dots(), 3 * 25'175'000);
    pacer.start();
    EXPECT_EQ(pacer.real_dots(), 0);
    EXPECT_EQ(pacer.real_time_of(0), fake_ns);
    // A pacer made on the clock starts at the moment it was made.
    Pacer made_now(fake_clock);
    pass(second);
    EXPECT_EQ(made_now.real_dots(), 25'175'000);
}

// real_time_of gives the first nanosecond at which the dots have passed: there
// real_dots has reached them, one nanosecond earlier it has not.
TEST_F(PacerOnAFakeClock, RealTimeOfIsTheFirstNanosecondAtWhichTheDotsHavePassed) {
    struct Case {
        Rate rate;
        std::int64_t dots;
    };
    // clang-format off
    const Case cases[] = {
        {{1, 1}, 1},         {{1, 1}, 2},       {{1, 1}, 25'174},   {{1, 1}, 25'176},
        {{1, 1}, 359'200},   {{1, 1}, 359'201}, {{1, 1}, 123'456'789},
        {{1, 4}, 1},         {{1, 4}, 359'200}, {{1, 4}, 1'000'003},
        {{3, 7}, 1},         {{3, 7}, 359'199}, {{3, 7}, 25'175'001},
        {{2, 1}, 5},         {{2, 1}, 359'201},
    };
    // clang-format on
    for (const Case& c : cases) {
        fake_ns = start_ns;
        pacer.start();
        pacer.set_rate(c.rate);
        const std::int64_t at = pacer.real_time_of(c.dots);
        fake_ns = at;
        EXPECT_GE(pacer.real_dots(), c.dots) << c.rate.emulated << "/" << c.rate.real << " " << c.dots;
        fake_ns = at - 1;
        EXPECT_LT(pacer.real_dots(), c.dots) << c.rate.emulated << "/" << c.rate.real << " " << c.dots;
    }
    // At the VGA's own rate, by the dot clock worked out here.
    fake_ns = start_ns;
    pacer.start();
    pacer.set_rate({1, 1});
    EXPECT_EQ(pacer.real_time_of(359'200), start_ns + 14'268'124);  // one refresh: 14,268,123.1 ns
    EXPECT_EQ(pacer.real_time_of(25'175'000), start_ns + second);
    EXPECT_EQ(pacer.real_time_of(0), start_ns);
}

TEST_F(PacerOnAFakeClock, AHoldTakesTheTimeHeldOutOfTheProgramsClock) {
    pass(second);
    pacer.reach(pacer.real_dots());
    const std::int64_t stood = pacer.time();
    EXPECT_EQ(stood, 25'175'000);

    pacer.begin_hold();
    EXPECT_TRUE(pacer.holding());
    pass(10 * second);
    EXPECT_EQ(pacer.time(), stood);
    pacer.begin_hold();  // again: the hold still counts from its start
    pass(second);
    pacer.end_hold();
    EXPECT_FALSE(pacer.holding());

    // Straight after, the real clock the program follows is where it stood.
    EXPECT_EQ(pacer.real_dots(), stood);
    EXPECT_EQ(pacer.now(), stood);
    pass(second / 2);
    EXPECT_EQ(pacer.real_dots(), stood + dots_in(second / 2));
    pacer.end_hold();  // not held: nothing to take out
    EXPECT_EQ(pacer.real_dots(), stood + dots_in(second / 2));
}

TEST_F(PacerOnAFakeClock, TheShownTimeGoesOnDuringAHold) {
    pass(second);
    pacer.reach(pacer.real_dots());
    EXPECT_EQ(pacer.shown_time(), 25'175'000);
    pacer.begin_hold();
    EXPECT_EQ(pacer.shown_time(), 25'175'000);
    pass(second / 2);
    EXPECT_EQ(pacer.shown_time(), 25'175'000 + dots_in(second / 2));
    EXPECT_EQ(pacer.time(), 25'175'000);
    pass(3 * second);
    EXPECT_EQ(pacer.shown_time(), 25'175'000 + dots_in(second / 2 + 3 * second));
    // When the hold ends, the screen shows the program's time again.
    pacer.end_hold();
    EXPECT_EQ(pacer.shown_time(), 25'175'000);
}

// The blink turns every 16 refreshes (of 359,200 dots); one second is 70.09
// refreshes, so at 1 s the screen is in refresh 70 and the blink next turns
// at refresh 80.
TEST_F(PacerOnAFakeClock, TheBlinkNextTurnsSixteenRefreshesApartOnTheRealClock) {
    pass(second);
    pacer.reach(pacer.real_dots());
    const std::int64_t turn = pacer.next_blink_turn();
    EXPECT_EQ(turn, start_ns + first_ns_of(80 * 359'200));
    EXPECT_EQ(first_ns_of(80 * 359'200), 1'141'449'852);  // 80 refreshes: 1,141,449,851.04 ns, rounded up
    // There the blink turns: on in refreshes 64-79, off in 80-95.
    fake_ns = turn - 1;
    pacer.reach(pacer.real_dots());
    EXPECT_TRUE(blink_phase_on(refresh_index(pacer.shown_time())));
    fake_ns = turn;
    pacer.reach(pacer.real_dots());
    EXPECT_FALSE(blink_phase_on(refresh_index(pacer.shown_time())));
    // And then next at refresh 96.
    EXPECT_EQ(pacer.next_blink_turn(), start_ns + first_ns_of(96 * 359'200));
}

TEST_F(PacerOnAFakeClock, DuringAHoldTheBlinkTurnsOnTheTimeHeld) {
    pass(second);
    pacer.reach(pacer.real_dots());  // refresh 70
    pass(5 * second);                // the program did not look for 5 s
    const std::int64_t held_from = fake_ns;
    pacer.begin_hold();
    // The screen shows the program's refresh 70: the turn at refresh 80 is
    // 10 refreshes less the part of 70 already shown from the hold's start.
    EXPECT_EQ(pacer.next_blink_turn(), held_from + first_ns_of(80 * 359'200 - 25'175'000));
    // Half a second into the hold the screen is at 1.5 s, refresh 105: the
    // next turn is at refresh 112.
    pass(second / 2);
    const std::int64_t turn = pacer.next_blink_turn();
    EXPECT_EQ(turn, held_from + first_ns_of(112 * 359'200 - 25'175'000));
    fake_ns = turn - 1;
    EXPECT_TRUE(blink_phase_on(refresh_index(pacer.shown_time())));  // refreshes 96-111: on
    fake_ns = turn;
    EXPECT_FALSE(blink_phase_on(refresh_index(pacer.shown_time())));  // 112-127: off
    EXPECT_EQ(pacer.time(), 25'175'000);
}

TEST_F(PacerOnAFakeClock, AQuarterRateKeepsTheTimeNowAndThenPassesAQuarterAsFast) {
    pass(second);
    EXPECT_EQ(pacer.real_dots(), 25'175'000);
    pacer.set_rate({1, 4});
    EXPECT_EQ(pacer.rate().emulated, 1);
    EXPECT_EQ(pacer.rate().real, 4);
    EXPECT_EQ(pacer.real_dots(), 25'175'000);
    pass(4 * second);
    EXPECT_EQ(pacer.real_dots(), 2 * 25'175'000);
    // One emulated refresh takes four real ones.
    EXPECT_EQ(pacer.real_time_of(2 * 25'175'000 + 359'200), fake_ns + first_ns_of(4 * 359'200));
    // Back at the VGA's own rate, from the time it has reached.
    pacer.set_rate({1, 1});
    EXPECT_EQ(pacer.real_dots(), 2 * 25'175'000);
    pass(second);
    EXPECT_EQ(pacer.real_dots(), 3 * 25'175'000);
}

// Slow motion, and back: the rate is 1, or less.
TEST_F(PacerOnAFakeClock, EverySlowRateKeepsTheTimeNowExactly) {
    for (const Rate rate : {Rate{1, 4}, Rate{3, 7}, Rate{1, 1}, Rate{2, 3}, Rate{99, 100}, Rate{1, 1}}) {
        pass(123'456'789);
        const std::int64_t before = pacer.real_dots();
        pacer.set_rate(rate);
        EXPECT_EQ(pacer.real_dots(), before) << rate.emulated << "/" << rate.real;
    }
}

TEST_F(PacerOnAFakeClock, AHoldAtAQuarterRateTakesOutTheTimeHeld) {
    pacer.set_rate({1, 4});
    pass(4 * second);
    pacer.reach(pacer.real_dots());
    EXPECT_EQ(pacer.time(), 25'175'000);
    pacer.begin_hold();
    pass(4 * second);
    // The screen's time passes at the rate too.
    EXPECT_EQ(pacer.shown_time(), 2 * 25'175'000);
    pacer.end_hold();
    EXPECT_EQ(pacer.real_dots(), 25'175'000);
}

}  // namespace
}  // namespace kalvorin::front_ends
