// --stats of a run in the terminal, where what reached the terminal is
// known whatever the machine's speed: a terminal whose output is stopped
// from the start (as by Ctrl-S on a terminal with flow control) takes no
// byte, so no frame is shown and every frame the writer was handed is
// dropped for the next, but for the one it was writing and the one still
// waiting at the end.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "pty_run.h"

namespace kalvorin::front_ends {
namespace {

// Each style of picture: the frames are dropped in the hand-over, before any
// is encoded for the terminal.
class StoppedTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(StoppedTerminal, ShowsNoFrameAndDropsTheRest) {
    // 60 frames of the solid part, 60 of the glenz part, the end.
    // A terminal that takes nothing costs the run a second for each write it
    // gives up at the end.
    terminal_test::PtyRun run(
        {"--terminal", "--terminal-mode", GetParam(), "--stats", "--keys", "0:Enter 60:Space 120:Space"},
        {.output_stopped = true});
    ASSERT_EQ(run.wait().code, 0) << run.err();
    const std::string err = run.err();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        err, m, std::regex(R"(([0-9]+) frames written, ([0-9]+) shown, ([0-9]+) dropped; ([0-9]+) bytes)")))
        << err;
    const long written = std::stol(m[1]), shown = std::stol(m[2]), dropped = std::stol(m[3]), bytes = std::stol(m[4]);
    EXPECT_EQ(written, 120);
    EXPECT_EQ(bytes, 0) << "the stopped terminal took bytes";
    EXPECT_EQ(shown, 0) << err;
    // Each frame was handed over in a refresh of its own (and the mode's
    // screen before the first); all but the one being written when the run
    // ended and the one still waiting were replaced before they were taken.
    EXPECT_GE(dropped, written - 2) << err;
    EXPECT_LE(dropped, written + 1) << err;
}
INSTANTIATE_TEST_SUITE_P(Terminal, StoppedTerminal, ::testing::Values("sixel", "256"));

}  // namespace
}  // namespace kalvorin::front_ends
