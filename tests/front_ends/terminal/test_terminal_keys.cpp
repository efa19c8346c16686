// The terminal's bytes as BIOS key words. The expected words are the US
// keyboard's, as the BIOS gives them (scan code high, character low).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_ends/terminal/terminal_keys.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

struct Case {
    const char* what;
    std::string bytes;
    std::vector<KeyWord> words;  // 0xFFFF: Ctrl-Break
};

constexpr KeyWord brk = 0xFFFF;

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

std::vector<KeyWord> words_of(const std::vector<TerminalKey>& keys) {
    std::vector<KeyWord> words;
    for (const TerminalKey& key : keys) words.push_back(key.kind == TerminalKey::Kind::ctrl_break ? brk : key.word);
    return words;
}

std::vector<KeyWord> decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(bytes, keys);
    decoder.timeout(keys);
    return words_of(keys);
}

// clang-format off
const Case cases[] = {
    {"letters and shifted letters", "aZ", {0x1E61, 0x2C5A}},
    {"digits and shifted digits", "1!2@", {0x0231, 0x0221, 0x0332, 0x0340}},
    {"punctuation", "-=[];'`\\,./", {0x0C2D, 0x0D3D, 0x1A5B, 0x1B5D, 0x273B, 0x2827, 0x2960, 0x2B5C, 0x332C, 0x342E, 0x352F}},
    {"Enter (CR)", "\r", {0x1C0D}},
    {"Space", " ", {0x3920}},
    {"Tab and Shift-Tab", "\t\x1b[Z", {0x0F09, 0x0F00}},
    {"Backspace as DEL and as BS", "\x7f\x08", {0x0E08, 0x0E08}},
    {"Ctrl-C is character 3", "\x03", {0x2E03}},
    {"Ctrl-A, Ctrl-Z, Ctrl-J (LF)", "\x01\x1a\x0a", {0x1E01, 0x2C1A, 0x240A}},
    {"Ctrl-\\ is Ctrl-Break", "\x1c", {brk}},
    {"Ctrl-] Ctrl-^ Ctrl-_ Ctrl-@", std::string("\x1d\x1e\x1f\x00", 4), {0x1B1D, 0x071E, 0x0C1F, 0x0300}},
    {"cursor keys, xterm normal mode", "\x1b[A\x1b[B\x1b[D\x1b[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"cursor keys, application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
    {"Home End, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
    {"editing keys, VT220", "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {0x4700, 0x5200, 0x5300, 0x4F00, 0x4900, 0x5100}},
    {"Home End, rxvt", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"F1-F4, xterm (SS3)", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F1-F5, the Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"F1-F4, VT220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0x3F00, 0x4000, 0x4100, 0x4200, 0x4300, 0x4400}},
    {"F11 and F12: the BIOS read drops them", "\x1b[23~\x1b[24~", {}},
    {"Shift, Ctrl, Alt with F1 (xterm)", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {0x5400, 0x5E00, 0x6800}},
    {"Shift, Ctrl, Alt with F10", "\x1b[21;2~\x1b[21;5~\x1b[21;3~", {0x5D00, 0x6700, 0x7100}},
    {"Ctrl with cursor keys", "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     {0x7300, 0x7400, 0x7700, 0x7500, 0x8400, 0x7600}},
    {"Ctrl+Up, Ctrl+Ins: the BIOS read drops them", "\x1b[1;5A\x1b[2;5~", {}},
    // Two modifiers at once: the BIOS looks at Alt first, then Ctrl, then Shift
    // (xterm's parameter is 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8).
    {"Ctrl+Alt with F1 and F5 (xterm): Alt's", "\x1b[1;7P\x1b[15;7~", {0x6800, 0x6C00}},
    {"Ctrl+Alt+Shift with F10: Alt's", "\x1b[21;8~", {0x7100}},
    {"Ctrl+Shift with F2 and F6: Ctrl's", "\x1b[1;6Q\x1b[17;6~", {0x5F00, 0x6300}},
    {"Alt+Shift with F3: Alt's", "\x1b[1;4R", {0x6A00}},
    {"Meta with F1, Meta+Ctrl with F4: Alt's", "\x1b[1;9P\x1b[1;13S", {0x6800, 0x6B00}},
    {"Ctrl+Alt with cursor keys: Alt+cursor keys, which the BIOS read drops",
     "\x1b[1;7A\x1b[1;7D\x1b[1;7H\x1b[5;7~\x1b[6;7~\x1b[3;7~", {}},
    {"Ctrl+Shift with cursor keys: Ctrl's", "\x1b[1;6D\x1b[1;6C\x1b[6;6~", {0x7300, 0x7400, 0x7600}},
    // The SS3 form with the modifier before the final letter (older xterm).
    {"SS3 with a modifier: Ctrl+F1, Shift+F2, Alt+F3", "\x1bO5P\x1bO2Q\x1bO3R", {0x5E00, 0x5500, 0x6A00}},
    {"SS3 with two modifiers: Ctrl+Alt+F4 is Alt's, Ctrl+Shift+F1 Ctrl's", "\x1bO7S\x1bO6P", {0x6B00, 0x5E00}},
    {"SS3 cursor keys with a modifier: Ctrl+Left, Ctrl+End; Alt+Right dropped", "\x1bO5D\x1bO5F\x1bO3C",
     {0x7300, 0x7500}},
    {"Alt with letters (Esc first)", "\x1b" "a\x1b" "Q", {0x1E00, 0x1000}},
    {"Esc Esc", "\x1b\x1b", {0x011B, 0x011B}},
    {"a lone Esc after the timeout", "\x1b", {0x011B}},
    // At the timeout only a lone Esc is Esc: an Esc and the byte that could
    // begin a sequence is that byte with Alt (Alt+[ has no word: nothing).
    {"Esc and [ cut short: Alt+[, which has no word", "\x1b[", {}},
    {"Esc and O cut short: Alt+O", "\x1bO", {0x1800}},
    {"Esc and X cut short: Alt+X, not a string", "\x1bX", {0x2D00}},
    {"a control sequence cut short: nothing, and its rest skipped", "\x1b[1;5", {}},
    {"the terminal's answers are no keys", "\x1b[?62;4;22c\x1b[6;20;10t\x1b_Gi=31;OK\x1b\\\x1b]11;rgb:0/0/0\x07x",
     {0x2D78}},
    {"a character beyond ASCII types nothing", "\xc3\xa9" "e", {0x1265}},
    {"a four-byte character types nothing", "\xf0\x9f\x98\x80" "e", {0x1265}},
    {"a Latin-1 character alone types nothing, never Esc", "\xe9", {}},
    {"a Latin-1 character swallows none of the keys after it", "\xe9" "ab\xff" "c", {0x1E61, 0x3062, 0x2E63}},
    {"a character beyond ASCII cut short types nothing", "\xe2\x82", {}},
    {"bytes that begin no character type nothing", "\x80\xbf\xf8\xff" "e", {0x1265}},
    {"strings of every kind, ended by ST, BEL, CAN and SUB, type nothing",
     "\x1bPq#0;2;0;0;0\x1b\\\x1b]0;title\x07\x1b_Gi=1;OK\x1b\\\x1b^pm\x18\x1bXsos\x1a" "e", {0x1265}},
    {"a string ends at the next sequence's Esc", "\x1b]11;rgb:0/0/0\x1b[A", {0x4800}},
};
// clang-format on

class Decoder : public ::testing::TestWithParam<Case> {};

TEST_P(Decoder, GivesTheBiosKeyWords) {
    const Case& c = GetParam();
    EXPECT_EQ(decode(c.bytes), c.words) << c.what;
}

// Every split of each sequence across two reads gives the same keys.
TEST_P(Decoder, GivesTheSameWordsWhenAReadSplitsTheBytes) {
    const Case& c = GetParam();
    for (std::size_t split = 1; split < c.bytes.size(); ++split) {
        KeyDecoder decoder;
        std::vector<TerminalKey> keys;
        decoder.feed(c.bytes.substr(0, split), keys);
        decoder.feed(c.bytes.substr(split), keys);
        decoder.timeout(keys);
        EXPECT_EQ(words_of(keys), c.words) << c.what << ", split after " << split;
    }
}

INSTANTIATE_TEST_SUITE_P(Terminal, Decoder, ::testing::ValuesIn(cases));

TEST(Decoder, HoldsALoneEscUntilTheTimeout) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed("\x1b", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.pending());
    decoder.timeout(keys);
    EXPECT_EQ(words_of(keys), std::vector<KeyWord>{0x011B});
    EXPECT_FALSE(decoder.pending());
    // An Esc whose sequence follows in the next read is no Esc key.
    keys.clear();
    decoder.feed("\x1b", keys);
    decoder.feed("[A", keys);
    EXPECT_EQ(words_of(keys), std::vector<KeyWord>{0x4800});
    EXPECT_FALSE(decoder.pending());
}

// What the timeout makes of the bytes it finds held, and of those that
// come after it.
struct Held {
    const char* what;
    std::string held, after;
    std::vector<KeyWord> words;  // at the timeout, then of `after`
};
void PrintTo(const Held& c, std::ostream* os) { *os << c.what; }

class TimedOut : public ::testing::TestWithParam<Held> {};

TEST_P(TimedOut, MakesEscOfALoneEscOnly) {
    const Held& c = GetParam();
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(c.held, keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.pending()) << "nothing held for the timeout";
    decoder.timeout(keys);
    EXPECT_FALSE(decoder.pending());
    decoder.feed(c.after, keys);
    EXPECT_EQ(words_of(keys), c.words);
}
// clang-format off
INSTANTIATE_TEST_SUITE_P(Terminal, TimedOut, ::testing::Values(
    Held{"a lone Esc", "\x1b", "a", {0x011B, 0x1E61}},
    Held{"a Latin-1 e-acute", "\xe9", "a", {0x1E61}},
    Held{"the first byte of a UTF-8 e-acute; its second after", "\xc3", "\xa9" "a", {0x1E61}},
    Held{"three bytes of a four-byte character", "\xf0\x9f\x98", "\x80" "a", {0x1E61}},
    Held{"a cursor key's sequence cut short; its final byte after", "\x1b[1;5", "Da", {0x1E61}},
    Held{"an old SS3 modifier cut short", "\x1bO5", "Pa", {0x1E61}},
    Held{"Esc and ]: Alt+], which has no word", "\x1b]", "a", {0x1E61}},
    Held{"Esc and P: Alt+P", "\x1bP", "a", {0x1900, 0x1E61}}));
// clang-format on

// A string the terminal began (a device control string, an operating-system
// command, an application program command, a privacy message, a start of
// string).
class LongString : public ::testing::TestWithParam<const char*> {};

// Its body is skipped to its end however long it waits between reads: the
// timeout holds nothing of it, and nothing of it is typed.
TEST_P(LongString, IsSkippedToItsEndHoweverSlowlyItComes) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(std::string(GetParam()) + "11;?", keys);
    decoder.feed("ab", keys);
    EXPECT_FALSE(decoder.pending()) << "a string's body waits for no timeout";
    decoder.timeout(keys);
    decoder.feed("cd\x1b", keys);
    decoder.timeout(keys);
    decoder.feed("\\e\x1b[A", keys);
    EXPECT_EQ(words_of(keys), (std::vector<KeyWord>{0x1265, 0x4800})) << "only the keys after its ST";
}

// However long it is, it is counted, not kept, and types nothing.
TEST_P(LongString, IsNotKept) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(GetParam(), keys);
    const std::string chunk(4096, 'x');
    for (int i = 0; i < 64; ++i) {  // 256 KiB, over many reads
        decoder.feed(chunk, keys);
        ASSERT_LE(decoder.held().size(), KeyDecoder::max_pending);
    }
    EXPECT_TRUE(keys.empty()) << "the string's body was typed";
    decoder.feed("\x1b\\\x1b[A", keys);
    EXPECT_FALSE(decoder.pending());
    EXPECT_EQ(words_of(keys), std::vector<KeyWord>{0x4800}) << "a cursor key after the string";
}

INSTANTIATE_TEST_SUITE_P(Terminal, LongString, ::testing::Values("\x1bP", "\x1b]", "\x1b_", "\x1b^", "\x1bX"));

// A control sequence whose parameters go on and on is skipped to its final
// byte without keeping them.
TEST(Decoder, SkipsAControlSequenceOfAnyLength) {
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed("\x1b[", keys);
    for (int i = 0; i < 10000; ++i) {
        decoder.feed("1;", keys);
        ASSERT_LE(decoder.held().size(), KeyDecoder::max_pending);
    }
    decoder.feed("ma", keys);
    EXPECT_EQ(words_of(keys), std::vector<KeyWord>{0x1E61});
}

TEST(Answers, TellGraphicsAndTheCellSize) {
    const TerminalAnswers xterm = parse_answers("\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c");
    EXPECT_TRUE(xterm.device_attributes);
    EXPECT_TRUE(xterm.sixel);
    EXPECT_FALSE(xterm.kitty);
    EXPECT_EQ(xterm.cell_width, 10);
    EXPECT_EQ(xterm.cell_height, 20);

    const TerminalAnswers kitty = parse_answers("\x1b_Gi=31;OK\x1b\\\x1b[?62;c");
    EXPECT_TRUE(kitty.kitty);
    EXPECT_FALSE(kitty.sixel);
    EXPECT_TRUE(kitty.device_attributes);

    // tmux: no sixel; the class number 4 is not the sixel feature.
    const TerminalAnswers plain = parse_answers("\x1b[?4;1;2c");
    EXPECT_FALSE(plain.sixel);

    const TerminalAnswers none = parse_answers("\x1b[6;20;10t");
    EXPECT_FALSE(none.device_attributes);
    EXPECT_FALSE(parse_answers("\x1b_Gi=31;ENOENT:unsupported\x1b\\").kitty);
}

}  // namespace
}  // namespace kalvorin::front_ends
