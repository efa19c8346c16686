// How the cube is drawn, chosen from --terminal-mode, the environment and the
// terminal's answers to the start-up queries, and whether those queries ask
// for graphics.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "front_ends/terminal/terminal_queries.h"

namespace kalvorin::front_ends {
namespace {

TerminalAnswers answered(bool sixel, bool kitty) {
    TerminalAnswers a;
    a.device_attributes = true;
    a.sixel = sixel;
    a.kitty = kitty;
    return a;
}

const TerminalAnswers silent{};                            // answered nothing
const TerminalAnswers sixel_only = answered(true, false);  // device attributes with 4
const TerminalAnswers kitty_only = answered(false, true);  // the kitty query's OK
const TerminalAnswers both = answered(true, true);

constexpr auto sixel = PictureKind::sixel;
constexpr auto kitty = PictureKind::kitty;
constexpr auto symbols = PictureKind::symbols;
constexpr auto c24 = SymbolColours::truecolour;
constexpr auto c256 = SymbolColours::indexed_256;
constexpr auto c16 = SymbolColours::indexed_16;

struct StyleCase {
    const char* what;
    const char* mode;
    Environment environment;
    TerminalAnswers answers;
    bool asks_graphics;
    PictureKind kind;
    SymbolColours colours;
    bool half_blocks_only = false;
};
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.what; }

class PictureStyleChoice : public ::testing::TestWithParam<StyleCase> {};

TEST_P(PictureStyleChoice, FollowsTheModeTheEnvironmentAndTheAnswers) {
    const StyleCase& c = GetParam();
    EXPECT_EQ(asks_for_graphics(c.mode, c.environment), c.asks_graphics);
    const PictureStyle style = choose_picture_style(c.mode, c.environment, c.answers);
    EXPECT_EQ(style.kind, c.kind);
    EXPECT_EQ(style.colours, c.colours);
    EXPECT_EQ(style.half_blocks_only, c.half_blocks_only);
}

// Where the colours are libchafa's terminal database's, the TERM says them
// itself: tmux-256color has 256, the Linux console 16.
// clang-format off
const StyleCase style_cases[] = {
    // auto: what the terminal says it can show.
    {"auto: kitty over sixel when both answer", "auto", {"TERM=xterm-kitty"}, both, true, kitty, c24},
    {"auto: kitty's answer alone", "auto", {"TERM=xterm-256color", "COLORTERM=truecolor"}, kitty_only, true, kitty, c24},
    {"auto: KITTY_WINDOW_ID without an answer", "auto", {"TERM=tmux-256color", "KITTY_WINDOW_ID=1"}, silent, true, kitty, c256},
    {"auto: KITTY_WINDOW_ID set but empty", "auto", {"TERM=tmux-256color", "KITTY_WINDOW_ID="}, sixel_only, true, kitty, c256},
    {"auto: sixel in the device attributes", "auto", {"TERM=tmux-256color"}, sixel_only, true, sixel, c256},
    {"auto: no answer, symbols in 256 colours", "auto", {"TERM=tmux-256color"}, silent, true, symbols, c256},
    {"auto: COLORTERM=truecolor", "auto", {"TERM=tmux-256color", "COLORTERM=truecolor"}, silent, true, symbols, c24},
    {"auto: COLORTERM=24bit, unknown to the database", "auto", {"TERM=tmux-256color", "COLORTERM=24bit"}, silent, true, symbols, c24},
    {"auto: COLORTERM of another value", "auto", {"TERM=tmux-256color", "COLORTERM=yes"}, silent, true, symbols, c256},
    {"auto: a variable that only ends in COLORTERM", "auto", {"TERM=tmux-256color", "MYCOLORTERM=truecolor"}, silent, true, symbols, c256},
    // The Linux console: no graphics query, half blocks, its 16 colours.
    {"auto, the Linux console", "auto", {"TERM=linux"}, silent, false, symbols, c16, true},
    {"auto, the Linux console under another name", "auto", {"TERM=linux-16color", "COLORTERM=truecolor"}, silent, false, symbols, c24, true},
    {"auto, the Linux console with COLORTERM=truecolor", "auto", {"TERM=linux", "COLORTERM=truecolor"}, silent, false, symbols, c24, true},
    {"auto, the Linux console with COLORTERM=24bit", "auto", {"TERM=linux", "COLORTERM=24bit"}, silent, false, symbols, c24, true},
    {"pixels, the Linux console: sixel all the same", "pixels", {"TERM=linux"}, silent, false, sixel, c16, true},
    {"symbols, the Linux console", "symbols", {"TERM=linux"}, silent, false, symbols, c16, true},
    // pixels: kitty where the terminal answers for it, else sixel.
    {"pixels: kitty over sixel when both answer", "pixels", {"TERM=tmux-256color"}, both, true, kitty, c256},
    {"pixels: no answer is sixel", "pixels", {"TERM=tmux-256color"}, silent, true, sixel, c256},
    {"pixels: KITTY_WINDOW_ID", "pixels", {"TERM=tmux-256color", "KITTY_WINDOW_ID=3"}, silent, true, kitty, c256},
    // A protocol named: that one, and no graphics query.
    {"sixel, though kitty answers", "sixel", {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"}, both, false, sixel, c24},
    {"kitty, though nothing answers", "kitty", {"TERM=tmux-256color"}, silent, true, kitty, c256},
    // Symbols named: never pixels.
    {"symbols, though both answer", "symbols", {"TERM=tmux-256color", "COLORTERM=24bit"}, both, false, symbols, c24},
    {"truecolor without COLORTERM", "truecolor", {"TERM=linux"}, silent, false, symbols, c24, true},
    {"256 despite COLORTERM=truecolor", "256", {"TERM=xterm-256color", "COLORTERM=truecolor"}, kitty_only, false, symbols, c256},
    {"16 despite COLORTERM=24bit", "16", {"TERM=tmux-256color", "COLORTERM=24bit"}, sixel_only, false, symbols, c16},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Terminal, PictureStyleChoice, ::testing::ValuesIn(style_cases));

TEST(Environment, GivesTheFirstValueOfTheNameExactly) {
    const Environment env = {"TERMINAL=x", "TERM=xterm", "TERM=vt100", "EMPTY=", "NOEQUALS"};
    ASSERT_NE(environment_value(env, "TERM"), nullptr);
    EXPECT_STREQ(environment_value(env, "TERM"), "xterm");
    EXPECT_STREQ(environment_value(env, "EMPTY"), "");
    EXPECT_EQ(environment_value(env, "NOEQUALS"), nullptr);
    EXPECT_EQ(environment_value(env, "TER"), nullptr);
    EXPECT_EQ(environment_value(env, "COLORTERM"), nullptr);
}

}  // namespace
}  // namespace kalvorin::front_ends
