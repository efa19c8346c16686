// NO_COLOR, as the terminal's user sets it: the study mode's own text and
// status line take no colour, while the picture keeps its colours; NO_COLOR
// set but empty is as unset.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pty_run.h"

namespace kalvorin::front_ends {
namespace {

using terminal_test::PtyRun;

// The parameters of every SGR sequence (CSI ... m) in `output`.
std::vector<std::vector<int>> sgr_parameters(const std::string& output) {
    std::vector<std::vector<int>> all;
    for (std::size_t at = output.find("\x1b["); at != std::string::npos; at = output.find("\x1b[", at + 2)) {
        std::size_t end = at + 2;
        while (end < output.size() && ((output[end] >= '0' && output[end] <= '9') || output[end] == ';')) ++end;
        if (end >= output.size() || output[end] != 'm') continue;
        std::vector<int> parameters{0};
        for (std::size_t i = at + 2; i < end; ++i) {
            if (output[i] == ';') {
                parameters.push_back(0);
            } else {
                parameters.back() = parameters.back() * 10 + (output[i] - '0');
            }
        }
        all.push_back(parameters);
    }
    return all;
}

struct Colours {
    int basic = 0;     // SGRs that set one of the 8 or 16 colours (30-37, 40-47, 90-97, 100-107)
    int extended = 0;  // SGRs that set a 256 or 24-bit colour (38;5;N, 48;5;N, 38;2;R;G;B, ...)
};

Colours colours_in(const std::string& output) {
    Colours colours;
    for (const std::vector<int>& parameters : sgr_parameters(output)) {
        bool basic = false, extended = false;
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            const int p = parameters[i];
            if ((p == 38 || p == 48) && i + 1 < parameters.size()) {
                extended = true;
                i += parameters[i + 1] == 5 ? 2 : 4;
            } else if ((p >= 30 && p <= 37) || (p >= 40 && p <= 47) || (p >= 90 && p <= 97) || (p >= 100 && p <= 107)) {
                basic = true;
            }
        }
        colours.basic += basic;
        colours.extended += extended;
    }
    return colours;
}

struct NoColourCase {
    const char* what;
    std::vector<std::string> environment;
    bool plain;  // the study's own text without colour
};
void PrintTo(const NoColourCase& c, std::ostream* os) { *os << c.what; }

class StudyOwnText : public ::testing::TestWithParam<NoColourCase> {};

// The study mode at frame 100 with its palette's text beside the picture (in
// 256 colours, which the picture's symbols take as 38;5 and 48;5; the
// overlays that mark cells of the picture keep their colours, as the
// picture's own): the status line on the last row and the text are drawn,
// then Ctrl-\ ends the run.
TEST_P(StudyOwnText, TakesColourUnlessNoColourIsSet) {
    const NoColourCase& c = GetParam();
    PtyRun run({"--terminal", "--study", "--terminal-mode", "256", "--frame", "100", "--overlay", "palette"},
               {.columns = 140, .rows = 40, .environment = c.environment});
    const std::size_t status = run.await_output("\x1b[40;1H\x1b[");
    ASSERT_NE(status, std::string::npos) << "no status line: " << run.output().substr(0, 2000);
    ASSERT_NE(run.await_output("\x1b[0m", status), std::string::npos);
    run.type("\x1c");
    EXPECT_EQ(run.wait().code, 255);
    const std::string output = run.output();
    const std::string status_sgr = output.substr(status, output.find('m', status) - status);
    // After the session's own start (the alternate screen cleared to black,
    // the same for the demo, whose picture that black is): the study's.
    const std::size_t taken = output.find("\x1b[?1049h");
    ASSERT_NE(taken, std::string::npos);
    const Colours colours = colours_in(output.substr(output.find("\x1b[2J", taken) + 4));
    EXPECT_GT(colours.extended, 0) << "the picture lost its colours";
    if (c.plain) {
        EXPECT_EQ(colours.basic, 0) << "the study's own text took colour with NO_COLOR set";
        EXPECT_EQ(status_sgr, "0;7") << "the status line is not in reverse video alone";
    } else {
        EXPECT_GT(colours.basic, 0) << "the study's own text took no colour";
        EXPECT_EQ(status_sgr, "0;30;47");
        EXPECT_NE(output.find("H\x1b[0;37;40m"), std::string::npos) << "no text drawn";
    }
}

const NoColourCase no_colour_cases[] = {
    {"NoColorUnset", {}, false},
    {"NoColorEmpty", {"NO_COLOR="}, false},
    {"NoColorSet", {"NO_COLOR=1"}, true},
};
INSTANTIATE_TEST_SUITE_P(Terminal, StudyOwnText, ::testing::ValuesIn(no_colour_cases),
                         [](const auto& shown) { return std::string(shown.param.what); });

// --help says so, in the terminal's section.
TEST(NoColour, HelpSaysWhatItLeavesWithoutColour) {
    std::FILE* help = ::popen((std::string("'") + KALVORIN_BINARY + "' --help").c_str(), "r");
    ASSERT_NE(help, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, help)) > 0;) text.append(buffer, got);
    EXPECT_EQ(::pclose(help), 0);
    const std::size_t terminal = text.find("Terminal options"), headless = text.find("  --headless");
    const std::size_t said = text.find("With NO_COLOR set");
    EXPECT_TRUE(said > terminal && said < headless) << text;
}

}  // namespace
}  // namespace kalvorin::front_ends
