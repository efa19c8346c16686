// How the cube is drawn, chosen from --terminal-mode, the environment and the
// terminal's answers to the start-up queries, and whether those queries ask
// for graphics.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "front_ends/terminal/terminal_queries.h"

namespace kalvorin::front_ends {
namespace {

// Checks how replies and settings turn into a drawing style, and that reply bytes are read
// correctly. Two tables drive most of it. Each style row gives a mode, an environment and
// ready-made answers to choose_picture_style, while asks_for_graphics sees only the mode and
// environment, as it decides before a reply exists. Each answer row starts one step earlier, with
// raw bytes that parse_answers must turn into the same TerminalAnswers flags and that KeyDecoder
// must swallow. The last test covers the lookup of a variable in an Environment list.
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
const TerminalAnswers direct = [] {  // XTGETTCAP's answer for RGB or Tc
    TerminalAnswers a = answered(false, false);
    a.direct_colour = true;
    return a;
}();

// tmux's answers: its name, its device attributes (sixel only where it was
// built with it), and what the terminal outside answered through it.
TerminalAnswers tmux_answered(bool sixel, bool outer_kitty) {
    // The kitty argument is fixed at false: tmux's own kitty answer stays apart from outer_kitty,
    // which is what the terminal outside said. A row that expects kitty here can therefore only
    // get it by way of the outer flags.
    TerminalAnswers a = answered(sixel, false);
    a.tmux = true;
    a.outer_kitty = outer_kitty;
    // Tied to outer_kitty, so these constants have no outside terminal that answers but lacks
    // kitty. The state with outer_answered alone appears only in the byte table further down.
    a.outer_answered = outer_kitty;
    return a;
}
const TerminalAnswers tmux_alone = tmux_answered(false, false);       // passes nothing on
const TerminalAnswers tmux_outer_kitty = tmux_answered(false, true);  // the terminal outside draws kitty
const TerminalAnswers tmux_with_sixel = tmux_answered(true, false);   // a tmux that draws sixel itself
// The environment and the answers are separate signs of tmux. Most rows pair this list with a
// tmux_answered value, but the last two style rows give just one of the signs each, and both still
// expect tmux's handling: symbols, with a notice.
const Environment in_tmux = {"TERM=tmux-256color", "TMUX=/tmp/tmux-0/default,1234,0"};

constexpr auto sixel = PictureKind::sixel;
constexpr auto kitty = PictureKind::kitty;
constexpr auto symbols = PictureKind::symbols;
constexpr auto c24 = SymbolColours::truecolour;
constexpr auto c256 = SymbolColours::indexed_256;
constexpr auto c16 = SymbolColours::indexed_16;

// Rows fill this by position, so the field order is part of the table. The three trailing flags
// are all bool, and a swapped pair would still compile. A row that expects only a notice has to
// spell out the two before it: false, false, true.
struct StyleCase {
    const char* what;
    const char* mode;
    Environment environment;
    TerminalAnswers answers;
    // Expected from asks_for_graphics, whatever the answers column holds. "symbols, though both
    // answer" has both protocols in its answers and still expects false here.
    bool asks_graphics;
    PictureKind kind;
    // Checked for pixel rows too, not just for symbols: kitty under TERM=tmux-256color still
    // expects c256, and COLORTERM=truecolor raises the symbols row with the same TERM to c24.
    SymbolColours colours;
    bool half_blocks_only = false;
    bool through_tmux = false;
    bool notice = false;  // a line says why the picture is not what was asked for
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StyleCase. Without it a failing row would be printed as raw bytes instead of its description.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.what; }

class PictureStyleChoice : public ::testing::TestWithParam<StyleCase> {};

TEST_P(PictureStyleChoice, FollowsTheModeTheEnvironmentAndTheAnswers) {
    const StyleCase& c = GetParam();
    EXPECT_EQ(asks_for_graphics(c.mode, c.environment), c.asks_graphics);
    const PictureStyle style = choose_picture_style(c.mode, c.environment, c.answers);
    EXPECT_EQ(style.kind, c.kind);
    EXPECT_EQ(style.colours, c.colours);
    EXPECT_EQ(style.half_blocks_only, c.half_blocks_only);
    EXPECT_EQ(style.through_tmux, c.through_tmux);
    // Compares only whether there is a notice, so its wording can change without touching the
    // table. The text is printed when the check fails.
    EXPECT_EQ(!style.notice.empty(), c.notice) << style.notice;
    // No answers used in the table set synchronized_output, so every row must leave this off. The
    // test after the table covers the case where it is on.
    EXPECT_FALSE(style.synchronized);
}

// Where neither the mode, COLORTERM nor the terminal's answer says the
// colours, TERM names them as terminfo's names do: tmux-256color has 256,
// xterm, xterm-kitty and the Linux console 16, xterm-direct 24-bit.
// clang-format off
const StyleCase style_cases[] = {
    // auto: what the terminal says it can show.
    {"auto: kitty over sixel when both answer", "auto", {"TERM=xterm-kitty"}, both, true, kitty, c16},
    {"auto: kitty's answer alone", "auto", {"TERM=xterm-256color", "COLORTERM=truecolor"}, kitty_only, true, kitty, c24},
    {"auto: KITTY_WINDOW_ID without an answer", "auto", {"TERM=tmux-256color", "KITTY_WINDOW_ID=1"}, silent, true, kitty, c256},
    {"auto: KITTY_WINDOW_ID set but empty", "auto", {"TERM=tmux-256color", "KITTY_WINDOW_ID="}, sixel_only, true, kitty, c256},
    {"auto: sixel in the device attributes", "auto", {"TERM=tmux-256color"}, sixel_only, true, sixel, c256},
    {"auto: no answer, symbols in 256 colours", "auto", {"TERM=tmux-256color"}, silent, true, symbols, c256},
    {"auto: COLORTERM=truecolor", "auto", {"TERM=tmux-256color", "COLORTERM=truecolor"}, silent, true, symbols, c24},
    {"auto: COLORTERM=24bit, unknown to the database", "auto", {"TERM=tmux-256color", "COLORTERM=24bit"}, silent, true, symbols, c24},
    {"auto: COLORTERM of another value", "auto", {"TERM=tmux-256color", "COLORTERM=yes"}, silent, true, symbols, c256},
    {"auto: a variable that only ends in COLORTERM", "auto", {"TERM=tmux-256color", "MYCOLORTERM=truecolor"}, silent, true, symbols, c256},
    // The colours TERM names, whatever libchafa's database makes of the name
    // (24-bit for xterm-256color, 256 for xterm).
    {"auto: xterm-256color names 256 colours", "auto", {"TERM=xterm-256color"}, silent, true, symbols, c256},
    {"auto: xterm names 16 colours", "auto", {"TERM=xterm"}, silent, true, symbols, c16},
    {"auto: rxvt-unicode-256color names 256 colours", "auto", {"TERM=rxvt-unicode-256color"}, silent, true, symbols, c256},
    {"auto: xterm-direct names 24-bit colour", "auto", {"TERM=xterm-direct"}, silent, true, symbols, c24},
    {"auto: no TERM, 16 colours", "auto", {}, silent, true, symbols, c16},
    {"auto: the terminal answers that it has direct colour", "auto", {"TERM=xterm"}, direct, true, symbols, c24},
    {"256 despite the terminal's direct colour", "256", {"TERM=xterm"}, direct, false, symbols, c256},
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
    {"sixel, though kitty answers", "sixel", {"TERM=xterm-kitty", "KITTY_WINDOW_ID=1"}, both, false, sixel, c16},
    {"kitty, though nothing answers", "kitty", {"TERM=tmux-256color"}, silent, true, kitty, c256},
    // Symbols named: never pixels.
    {"symbols, though both answer", "symbols", {"TERM=tmux-256color", "COLORTERM=24bit"}, both, false, symbols, c24},
    {"truecolor without COLORTERM", "truecolor", {"TERM=linux"}, silent, false, symbols, c24, true},
    {"256 despite COLORTERM=truecolor", "256", {"TERM=xterm-256color", "COLORTERM=truecolor"}, kitty_only, false, symbols, c256},
    {"16 despite COLORTERM=24bit", "16", {"TERM=tmux-256color", "COLORTERM=24bit"}, sixel_only, false, symbols, c16},
    // Inside tmux, which draws no kitty image and here no sixel: kitty only
    // through its passthrough, where the terminal outside answered through it.
    {"pixels in tmux, nothing through it", "pixels", in_tmux, tmux_alone, true, symbols, c256, false, false, true},
    {"pixels in tmux, kitty outside", "pixels", in_tmux, tmux_outer_kitty, true, kitty, c256, false, true},
    {"pixels in a tmux that draws sixel", "pixels", in_tmux, tmux_with_sixel, true, sixel, c256},
    {"kitty in tmux, nothing through it", "kitty", in_tmux, tmux_alone, true, symbols, c256, false, false, true},
    {"kitty in tmux, kitty outside", "kitty", in_tmux, tmux_outer_kitty, true, kitty, c256, false, true},
    {"sixel in tmux, which draws none", "sixel", in_tmux, tmux_outer_kitty, false, symbols, c256, false, false, true},
    {"sixel in a tmux that draws sixel", "sixel", in_tmux, tmux_with_sixel, false, sixel, c256},
    {"auto in tmux: KITTY_WINDOW_ID came from outside", "auto", {"TERM=tmux-256color", "TMUX=/t,1,0", "KITTY_WINDOW_ID=1"}, tmux_alone, true, symbols, c256, false, false, true},
    {"auto in tmux, nothing through it: symbols, and the line that says why", "auto", in_tmux, tmux_alone, true, symbols, c256, false, false, true},
    {"symbols in tmux: as asked, nothing to say", "symbols", in_tmux, tmux_alone, false, symbols, c256},
    {"auto in tmux, kitty outside", "auto", in_tmux, tmux_outer_kitty, true, kitty, c256, false, true},
    {"tmux known by its answer alone (TMUX not passed on)", "pixels", {"TERM=tmux-256color"}, tmux_alone, true, symbols, c256, false, false, true},
    {"TMUX set while nothing answers", "kitty", in_tmux, silent, true, symbols, c256, false, false, true},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(Terminal, PictureStyleChoice, ::testing::ValuesIn(style_cases));

// Shares its suite name with the parameterised tests without clashing, since those are registered
// under the prefix Terminal/.
TEST(PictureStyleChoice, SynchronizesUpdatesWhereTheTerminalKnowsMode2026) {
    // A terminal that replied but offers no graphics. Only synchronized_output is changed below,
    // so that flag alone accounts for the result.
    TerminalAnswers a = answered(false, false);
    a.synchronized_output = true;
    // One automatic mode, one pixel protocol and one symbol mode: the flag must carry through
    // whichever way the kind is chosen.
    for (const char* mode : {"auto", "sixel", "256"})
        EXPECT_TRUE(choose_picture_style(mode, {"TERM=xterm"}, a).synchronized);
    // The counterpart: the same terminal without the mode 2026 answer must not get synchronized
    // updates.
    EXPECT_FALSE(choose_picture_style("auto", {"TERM=xterm"}, answered(false, false)).synchronized);
}

struct AnswerCase {
    const char* what;
    // A plain C string, so a reply with a NUL byte would be cut short there. A \x escape also
    // takes in every hex digit after it: a reply whose ESC is followed by a digit or a letter from
    // a to f needs the literal split in two.
    const char* bytes;
    TerminalAnswers expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.what; }

// Takes a plain function pointer, so only lambdas without captures can be passed.
TerminalAnswers with(void (*set)(TerminalAnswers&)) {
    TerminalAnswers a;
    // Set for every row because each byte string contains a device attributes reply, the sequence
    // from ESC [ ? to c. A row without one would need this cleared in its lambda.
    a.device_attributes = true;
    set(a);
    return a;
}

class Answers : public ::testing::TestWithParam<AnswerCase> {};

// The answers are read, and none of them types a key.
TEST_P(Answers, AreReadAndTypeNoKey) {
    const AnswerCase& c = GetParam();
    const TerminalAnswers a = parse_answers(c.bytes);
    EXPECT_EQ(a.device_attributes, c.expected.device_attributes);
    EXPECT_EQ(a.sixel, c.expected.sixel);
    EXPECT_EQ(a.kitty, c.expected.kitty);
    EXPECT_EQ(a.tmux, c.expected.tmux);
    EXPECT_EQ(a.synchronized_output, c.expected.synchronized_output);
    EXPECT_EQ(a.outer_kitty, c.expected.outer_kitty);
    EXPECT_EQ(a.outer_answered, c.expected.outer_answered);
    EXPECT_EQ(a.direct_colour, c.expected.direct_colour);
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(c.bytes, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(decoder.pending());
}
// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, Answers, ::testing::Values(
    AnswerCase{"tmux names itself", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", with([](TerminalAnswers& a) { a.tmux = true; })},
    AnswerCase{"another terminal's name", "\x1bP>|XTerm(379)\x1b\\\x1b[?1;2c", with([](TerminalAnswers&) {})},
    AnswerCase{"sixel as the tenth attribute", "\x1b[?64;1;2;6;9;15;18;21;22;4c", with([](TerminalAnswers& a) { a.sixel = true; })},
    AnswerCase{"the device's class 4 is not sixel", "\x1b[?4;1;2c", with([](TerminalAnswers&) {})},
    AnswerCase{"mode 2026 known, reset", "\x1b[?2026;2$y\x1b[?62c", with([](TerminalAnswers& a) { a.synchronized_output = true; })},
    AnswerCase{"mode 2026 known, set", "\x1b[?2026;1$y\x1b[?62c", with([](TerminalAnswers& a) { a.synchronized_output = true; })},
    AnswerCase{"mode 2026 unknown", "\x1b[?2026;0$y\x1b[?62c", with([](TerminalAnswers&) {})},
    AnswerCase{"mode 2026 permanently reset", "\x1b[?2026;4$y\x1b[?62c", with([](TerminalAnswers&) {})},
    AnswerCase{"another mode's report", "\x1b[?2027;2$y\x1b[?62c", with([](TerminalAnswers&) {})},
    AnswerCase{"the terminal's own kitty answer", "\x1b_Gi=31;OK\x1b\\\x1b[?62c", with([](TerminalAnswers& a) { a.kitty = true; })},
    AnswerCase{"kitty and the status report through tmux", "\x1b[?1;2c\x1b_Gi=32;OK\x1b\\\x1b[0n",
               with([](TerminalAnswers& a) { a.outer_kitty = true; a.outer_answered = true; })},
    AnswerCase{"the status report alone through tmux", "\x1b[?1;2c\x1b[0n", with([](TerminalAnswers& a) { a.outer_answered = true; })},
    AnswerCase{"XTGETTCAP: RGB", "\x1bP1+r524742\x1b\\\x1bP0+r5463\x1b\\\x1b[?62c", with([](TerminalAnswers& a) { a.direct_colour = true; })},
    AnswerCase{"XTGETTCAP: Tc", "\x1bP0+r524742\x1b\\\x1bP1+r5463\x1b\\\x1b[?62c", with([](TerminalAnswers& a) { a.direct_colour = true; })},
    AnswerCase{"XTGETTCAP: RGB with a value", "\x1bP1+r524742=382F382F38\x1b\\\x1b[?62c", with([](TerminalAnswers& a) { a.direct_colour = true; })},
    AnswerCase{"XTGETTCAP: neither", "\x1bP0+r524742\x1b\\\x1bP0+r5463\x1b\\\x1b[?62c", with([](TerminalAnswers&) {})},
    AnswerCase{"XTGETTCAP: another capability", "\x1bP1+r636F6C6F7273=323536\x1b\\\x1b[?62c", with([](TerminalAnswers&) {})}));
// clang-format on

// The question for 24-bit colour is asked where the answer decides.
TEST(PictureStyleChoice, AsksForDirectColourOnlyWhereNothingElseSays) {
    EXPECT_TRUE(asks_for_colours("auto", {"TERM=xterm-256color"}));
    EXPECT_TRUE(asks_for_colours("sixel", {"TERM=xterm"}));
    EXPECT_FALSE(asks_for_colours("256", {"TERM=xterm"}));
    EXPECT_FALSE(asks_for_colours("auto", {"TERM=xterm", "COLORTERM=24bit"}));
    EXPECT_FALSE(asks_for_colours("auto", {"TERM=linux"}));
}

// --stats names the colours and why.
TEST(PictureStyleChoice, IsNamedWithWhy) {
    EXPECT_EQ(picture_style_name(choose_picture_style("auto", {"TERM=screen-256color"}, silent)),
              "symbols in 256 colours (TERM=screen-256color; neither COLORTERM nor the terminal says 24-bit)");
    EXPECT_EQ(picture_style_name(choose_picture_style("auto", {"TERM=xterm", "COLORTERM=truecolor"}, silent)),
              "symbols in 24-bit colour (COLORTERM=truecolor)");
    EXPECT_EQ(picture_style_name(choose_picture_style("auto", {"TERM=xterm"}, direct)),
              "symbols in 24-bit colour (the terminal answers that it has direct colour)");
    EXPECT_EQ(picture_style_name(choose_picture_style("16", {"TERM=xterm-direct"}, silent)),
              "symbols in 16 colours (--terminal-mode 16)");
    EXPECT_EQ(picture_style_name(choose_picture_style("auto", {"TERM=xterm"}, sixel_only)), "sixel pixels");
}

TEST(Environment, GivesTheFirstValueOfTheNameExactly) {
    // Each entry sets a trap: TERMINAL begins with the name TERM and comes before it, TERM occurs
    // twice, EMPTY has no value, and NOEQUALS has no equals sign.
    const Environment env = {"TERMINAL=x", "TERM=xterm", "TERM=vt100", "EMPTY=", "NOEQUALS"};
    ASSERT_NE(environment_value(env, "TERM"), nullptr);
    EXPECT_STREQ(environment_value(env, "TERM"), "xterm");
    // Set but empty gives an empty string, not null. The style row with "KITTY_WINDOW_ID=" expects
    // that same distinction, as it chooses kitty.
    EXPECT_STREQ(environment_value(env, "EMPTY"), "");
    EXPECT_EQ(environment_value(env, "NOEQUALS"), nullptr);
    // TER is only the start of TERM: the name must run right up to the equals sign.
    EXPECT_EQ(environment_value(env, "TER"), nullptr);
    EXPECT_EQ(environment_value(env, "COLORTERM"), nullptr);
}

}  // namespace
}  // namespace kalvorin::front_ends
