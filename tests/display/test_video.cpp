// The wait for the vertical retrace, on the emulated VGA's timing.
#include <gtest/gtest.h>

#include <cstdint>

#include "display/video.h"
#include "front_ends/null/null_front_end.h"
#include "pc/pc.h"
#include "pc_emulated/machine.h"

namespace kalvorin {
namespace {

// The VGA's mode-13h timing: a 25.175 MHz dot clock, 800 dots a line, 449
// lines a refresh. The vertical retrace lasts 2 lines and begins 37 lines
// before the first displayed line of the next refresh. The emulated clock
// counts dots from power-on, when refresh 0 begins with its line 0.
constexpr double dot_clock_hz = 25.175e6;
constexpr std::int64_t dots_a_line = 800;
constexpr std::int64_t lines_a_refresh = 449;
constexpr std::int64_t retrace_lines = 2;
constexpr std::int64_t lines_from_retrace_to_display = 37;
constexpr std::int64_t dots_a_refresh = dots_a_line * lines_a_refresh;

// The first dot of refresh n's vertical retrace, and the first after it.
constexpr std::int64_t retrace_begins(std::int64_t n) {
    return n * dots_a_refresh + (lines_a_refresh - lines_from_retrace_to_display) * dots_a_line;
}
constexpr std::int64_t retrace_ends(std::int64_t n) { return retrace_begins(n) + retrace_lines * dots_a_line; }

struct WaitCase {
    const char* name;
    std::int64_t looked_at = -1;  // the status port was read at this time before (-1: never since power-on)
    std::int64_t begins;          // the wait begins
    std::int64_t returns;         // and returns: the start of a retrace
};

// A wait returns at the start of the first retrace that begins after the
// wait does: a retrace already running when it begins is let end first, so
// that a frame finished during a retrace is shown in the next one, whatever
// the status port showed before.
TEST(RetraceWait, ReturnsAtTheStartOfTheNextRetraceThatBeginsAfterIt) {
    const WaitCase cases[] = {
        {"at power-on, displaying line 0", -1, 0, retrace_begins(0)},
        {"in the blank before the retrace", -1, retrace_begins(0) - 7 * dots_a_line, retrace_begins(0)},
        {"on the dot before the retrace", -1, retrace_begins(5) - 1, retrace_begins(5)},
        {"on the retrace's first dot", -1, retrace_begins(5), retrace_begins(6)},
        {"in the middle of the retrace", -1, retrace_begins(5) + dots_a_line, retrace_begins(6)},
        {"on the retrace's last dot", -1, retrace_ends(5) - 1, retrace_begins(6)},
        {"just after the retrace", -1, retrace_ends(5), retrace_begins(6)},
        {"on the refresh's last dot", -1, 6 * dots_a_refresh - 1, retrace_begins(6)},
        // The port was last seen outside the retrace (in the blank just before
        // it), and the clock has moved into it since.
        {"in the retrace, the blank seen last", retrace_begins(2) - 3 * dots_a_line, retrace_begins(2) + 100,
         retrace_begins(3)},
        // As the program waits frame after frame: the last read saw the retrace.
        {"in the retrace, the retrace seen last", retrace_begins(2), retrace_begins(2) + 100, retrace_begins(3)},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        front_ends::NullFrontEnd front_end;
        emulated::power_on(front_end);
        if (c.looked_at >= 0) {
            front_end.wait_until(c.looked_at);
            pc::port_in(input_status_1_port);
        }
        front_end.wait_until(c.begins);
        ASSERT_EQ(front_end.now(), c.begins);
        wait_vertical_retrace();
        EXPECT_EQ(front_end.now(), c.returns);
    }
}

// Waits back to back, as the program makes them with no time between, come
// one refresh apart: 14.268 ms, 70.086 a second.
TEST(RetraceWait, BackToBackWaitsAreOneRefreshApart) {
    front_ends::NullFrontEnd front_end;
    emulated::power_on(front_end);
    for (std::int64_t n = 0; n < 4; ++n) {
        wait_vertical_retrace();
        EXPECT_EQ(front_end.now(), retrace_begins(n));
    }
    EXPECT_NEAR(static_cast<double>(retrace_begins(1) - retrace_begins(0)) / dot_clock_hz, 14.268e-3, 0.5e-6);
}

}  // namespace
}  // namespace kalvorin
