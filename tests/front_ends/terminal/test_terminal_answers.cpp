// The real program on a played terminal that answers its start-up queries:
// cells claimed larger than a picture is drawn for (by the cell-size answer
// or by the window's pixels) give symbols and one line after the run that
// says why, never an allocation of gigabytes (and the study's view within
// 4096x4096 pixels on the largest cells believed); the symbols' colours are
// 24-bit only where COLORTERM or the terminal's answer says so, else those
// TERM names, and --stats says which and why.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pty_run.h"

namespace kalvorin::front_ends {
namespace {

using terminal_test::PtyRun;

// The three parts, each ended by the script, and the figures.
const std::vector<std::string> whole_run = {"--terminal", "--stats", "--keys", "0:Enter 20:Space 40:Space"};

std::vector<std::string> with(std::vector<std::string> options) {
    std::vector<std::string> arguments = whole_run;
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

// What the normal screen shows after the terminal is given back.
std::string after_the_run(PtyRun& run) {
    const std::string out = run.output();
    const std::size_t left = out.rfind("\x1b[?1049l");
    return left == std::string::npos ? "" : out.substr(left);
}

struct Claim {
    const char* what;
    std::vector<std::string> options;
    PtyRun::Settings terminal;
    const char* drawn;  // as --stats names it
    const char* said;   // in the line after the run ("": no line)
};
void PrintTo(const Claim& c, std::ostream* os) { *os << c.what; }

class ClaimedCells : public ::testing::TestWithParam<Claim> {};

TEST_P(ClaimedCells, BeyondTheBoundGiveSymbolsAndTheLineThatSaysWhy) {
    const Claim& c = GetParam();
    PtyRun run(with(c.options), c.terminal);
    const PtyRun::End end = run.wait();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.code, 0) << "signal " << end.signal << "; " << run.err();
    EXPECT_NE(run.err().find(c.drawn), std::string::npos) << run.err();
    const std::string after = after_the_run(run);
    if (*c.said == '\0') {
        EXPECT_EQ(after.find("kalvorin: "), std::string::npos) << after;
    } else {
        const std::string line = std::string("kalvorin: ") + c.said;
        EXPECT_NE(after.find(line + "\r\n"), std::string::npos) << "not the line: " << line << "\nbut: " << after;
    }
}

// A window of one cell of 65535x65535 pixels (the others tell no pixels:
// the cell-size answer decides).
const PtyRun::Settings one_huge_cell{.columns = 1, .rows = 1, .cell_width = 65535, .cell_height = 65535};

// clang-format off
const Claim claims[] = {
    {"cells of 99999x99999 answered, sixel in the attributes", {},
     {.cell_width = 0, .cell_height = 0, .answers = "\x1b[6;99999;99999t\x1b[?62;4c"}, "symbols in 256 colours",
     "the terminal says its cells are 99999x99999 pixels (pictures are drawn for cells of at most 64x128): the cube is drawn as symbols"},
    {"cells of 99999x99999 answered, kitty asked", {"--terminal-mode", "kitty"},
     {.cell_width = 0, .cell_height = 0, .answers = "\x1b[6;99999;99999t\x1b_Gi=31;OK\x1b\\\x1b[?62c"}, "symbols in 256 colours",
     "the terminal says its cells are 99999x99999 pixels (pictures are drawn for cells of at most 64x128): the cube is drawn as symbols"},
    {"a window of one cell of 65535x65535 pixels, sixel asked", {"--terminal-mode", "sixel"}, one_huge_cell,
     "symbols in 256 colours",
     "the terminal says its 1x1 cells are 65535x65535 pixels, cells of 65535x65535 (pictures are drawn for cells of at most 64x128): the cube is drawn as symbols"},
    {"a window of one cell of 65535x65535 pixels, kitty asked", {"--terminal-mode", "kitty"}, one_huge_cell,
     "symbols in 256 colours",
     "the terminal says its 1x1 cells are 65535x65535 pixels, cells of 65535x65535 (pictures are drawn for cells of at most 64x128): the cube is drawn as symbols"},
    {"cells of 64x128, the largest believed: kitty, its picture within 4096 pixels", {},
     {.cell_width = 0, .cell_height = 0, .answers = "\x1b[6;128;64t\x1b_Gi=31;OK\x1b\\\x1b[?62c"},
     "kitty pixels, 80x25 cells of 64x128 pixels", ""},
    {"a window of 65535x65535 cells: the run as in any other", {"--terminal-mode", "symbols"},
     {.columns = 65535, .rows = 65535, .cell_width = 0, .cell_height = 0}, "65535x65535 cells of 10x20 pixels", ""},
    {"symbols asked: nothing falls back, nothing to say", {"--terminal-mode", "symbols"},
     {.cell_width = 0, .cell_height = 0, .answers = "\x1b[6;99999;99999t\x1b[?62;4c"}, "symbols in 256 colours", ""},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Terminal, ClaimedCells, ::testing::ValuesIn(claims));

// The study's view on the largest cells believed, in a window of 1000x500 of
// them: at most 4096x4096 pixels (64x32 cells), not 64000x64000.
TEST(ClaimedCells, GiveTheStudyAViewOfAtMost4096Pixels) {
    PtyRun run({"--terminal", "--study", "--terminal-mode", "kitty"},
               {.columns = 1000, .rows = 500, .cell_width = 64, .cell_height = 128});
    EXPECT_NE(run.await_output("s=4096,v=4096,c=64,r=32,"), std::string::npos) << "no view of 4096x4096 pixels";
    run.type("\x1b");
    const PtyRun::End end = run.wait();
    EXPECT_EQ(end.code, 0) << "signal " << end.signal << "; " << run.err();
}

struct ColoursCase {
    const char* what;
    PtyRun::Settings terminal;
    const char* drawn;  // as --stats names it, with why
    const char* sgr;    // what the symbols' colours are set with: "8;2;" (24-bit), "8;5;" (256), "" (16)
};
void PrintTo(const ColoursCase& c, std::ostream* os) { *os << c.what; }

class SymbolColours : public ::testing::TestWithParam<ColoursCase> {};

TEST_P(SymbolColours, AreTwentyFourBitOnlyWhereSaid) {
    const ColoursCase& c = GetParam();
    PtyRun run(whole_run, c.terminal);
    const PtyRun::End end = run.wait();
    ASSERT_TRUE(end.ended);
    EXPECT_EQ(end.code, 0) << run.err();
    EXPECT_NE(run.err().find(std::string("; ") + c.drawn + ", "), std::string::npos) << run.err();
    const std::string out = run.output();
    for (const char* sgr : {"8;2;", "8;5;"})
        EXPECT_EQ(out.find(sgr) != std::string::npos, std::string(sgr) == c.sgr) << sgr;
}

constexpr const char* xtgettcap_rgb = "\x1bP1+r524742\x1b\\\x1bP0+r5463\x1b\\\x1b[?62c";
// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, SymbolColours, ::testing::Values(
    ColoursCase{"xterm-256color, a terminal that answers nothing", {},
                "symbols in 256 colours (TERM=xterm-256color; neither COLORTERM nor the terminal says 24-bit)", "8;5;"},
    ColoursCase{"xterm-256color, a terminal that knows no XTGETTCAP", {.answers = "\x1b[?62c"},
                "symbols in 256 colours (TERM=xterm-256color; neither COLORTERM nor the terminal says 24-bit)", "8;5;"},
    ColoursCase{"xterm", {.term = "xterm"},
                "symbols in 16 colours (TERM=xterm; neither COLORTERM nor the terminal says 24-bit)", ""},
    ColoursCase{"xterm-256color, the terminal answers RGB", {.answers = xtgettcap_rgb},
                "symbols in 24-bit colour (the terminal answers that it has direct colour)", "8;2;"},
    ColoursCase{"xterm, COLORTERM=truecolor", {.term = "xterm", .environment = {"COLORTERM=truecolor"}},
                "symbols in 24-bit colour (COLORTERM=truecolor)", "8;2;"}));
// clang-format on

}  // namespace
}  // namespace kalvorin::front_ends
