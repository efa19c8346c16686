// The key script and the command line.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "pc_emulated/keys.h"
#include "front_ends/command_line/options.h"
#include "front_ends/command_line/script.h"
#include "support/error_line.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
using testing::error_line;
namespace {

struct KeyCase {
    const char* name;
    KeyWord word;
};

TEST(KeyScript, KeyNamesGiveTheBiosWordsOfAUsKeyboard) {
    // clang-format off
    const KeyCase cases[] = {
        {"Enter", 0x1C0D}, {"Esc", 0x011B},   {"Space", 0x3920}, {"Tab", 0x0F09},  {"Backspace", 0x0E08},
        {"F1", 0x3B00},    {"F10", 0x4400},   {"Up", 0x4800},    {"Down", 0x5000}, {"Left", 0x4B00},
        {"Right", 0x4D00}, {"Home", 0x4700},  {"End", 0x4F00},   {"PgUp", 0x4900}, {"PgDn", 0x5100},
        {"Ins", 0x5200},   {"Del", 0x5300},   {"Ctrl-A", 0x1E01}, {"Ctrl-C", 0x2E03}, {"Ctrl-Z", 0x2C1A},
        {"a", 0x1E61},     {"A", 0x1E41},     {"7", 0x0837},     {"*", 0x092A},    {"q", 0x1071},
        {"M", 0x324D},     {"0", 0x0B30},     {"!", 0x0221},     {"?", 0x353F},    {":", 0x273A},
        {"~", 0x297E},     {"|", 0x2B7C},     {"\"", 0x2822},    {"_", 0x0C5F},
    };
    // clang-format on
    for (const KeyCase& c : cases) {
        const auto word = key_word_for_name(c.name);
        ASSERT_TRUE(word.has_value()) << c.name;
        EXPECT_EQ(*word, c.word) << c.name;
    }
    for (const char* bad : {"", "F11", "Ctrl-1", "é", "Alt-A", "Ctrl-Break"})
        EXPECT_FALSE(key_word_for_name(bad).has_value()) << bad;
}

TEST(KeyScript, EveryPrintableCharacterHasAKey) {
    for (char c = '!'; c <= '~'; ++c) {
        const auto word = key_word_for_character(c);
        ASSERT_TRUE(word.has_value()) << c;
        EXPECT_EQ(*word & 0xFF, static_cast<unsigned char>(c));
        EXPECT_NE(*word >> 8, 0);
    }
}

TEST(KeyScript, ItemsAreTypedInFrameOrderAndInTheOrderGivenWithinAFrame) {
    const Result<std::vector<ScriptItem>> parsed = parse_script("  5:b 0:Enter   5:a 2:Ctrl-Break 5::");
    ASSERT_EQ(error_line(parsed), "");
    const std::vector<ScriptItem>& items = *parsed;
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0].frame, 0u);
    EXPECT_EQ(items[0].key, 0x1C0D);
    EXPECT_EQ(items[1].frame, 2u);
    EXPECT_TRUE(items[1].ctrl_break);
    EXPECT_EQ(items[2].key, 0x3062);  // b before a: the order given
    EXPECT_EQ(items[3].key, 0x1E61);
    EXPECT_EQ(items[4].key, 0x273A);  // "5::" types a colon
    ASSERT_EQ(error_line(parse_script("")), "");
    EXPECT_TRUE(parse_script("")->empty());
}

TEST(KeyScript, MalformedItemsAreErrors) {
    for (const char* bad :
         {"Enter", "x:Enter", "-1:Enter", ":Enter", "0:", "0:Bogus", "1e3:a", "0:Enter 5", "99999999999999999999:a"})
        EXPECT_NE(error_line(parse_script(bad)), "") << bad;
}

Result<Options> parse(std::vector<std::string> arguments) { return parse_options(arguments); }

TEST(CommandLine, DefaultsAndValues) {
    Result<Options> p = parse({"--headless"});
    ASSERT_EQ(error_line(p), "");
    EXPECT_TRUE(p->headless);
    EXPECT_EQ(p->heap_bytes, 614400u);
    ASSERT_EQ(p->script.size(), 3u);  // 0:Enter 360:Space 720:Space
    EXPECT_EQ(p->script[1].frame, 360u);
    EXPECT_EQ(p->script[2].key, 0x3920);

    p = parse(
        {"--headless", "--keys", "0:F1", "--heap", "0", "--dump-frames", "d", "--dump-text", "t", "--record", "r.gif"});
    ASSERT_EQ(error_line(p), "");
    EXPECT_EQ(p->heap_bytes, 0u);
    EXPECT_EQ(*p->dump_frames, "d");
    EXPECT_EQ(*p->dump_text, "t");
    EXPECT_EQ(*p->record, "r.gif");
    ASSERT_EQ(p->script.size(), 1u);

    p = parse({"--scale", "3", "--fullscreen", "--square-pixels", "--integer-scale", "--vsync", "--stats"});
    ASSERT_EQ(error_line(p), "");
    EXPECT_EQ(p->scale, 3);
    EXPECT_TRUE(p->fullscreen && p->square_pixels && p->integer_scale && p->vsync && p->stats);
}

TEST(CommandLine, BadInputIsAnError) {
    // clang-format off
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},          {"--keys"},          {"--keys", "0:Nope"}, {"--heap"},
        {"--heap", "-1"},     {"--heap", "12k"},   {"--heap", "655361"}, {"--scale", "0"},
        {"--scale", "17"},    {"--dump-frames"},   {"--record", ""},     {"headless"},
    };
    // clang-format on
    for (const auto& arguments : cases) EXPECT_NE(error_line(parse(arguments)), "") << arguments[0];
}

// The numbers of `pattern`'s groups in --help.
std::vector<std::string> said_in_help(const char* pattern) {
    const std::string help = usage_text();
    std::smatch match;
    EXPECT_TRUE(std::regex_search(help, match, std::regex(pattern))) << pattern;
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i < match.size(); ++i) numbers.push_back(match[i].str());
    return numbers;
}

std::string plus(const std::string& number, int n) { return std::to_string(std::stoll(number) + n); }

TEST(CommandLine, HelpGivesTheDefaultsAndTheLimitsTheOptionsHave) {
    const Result<Options> defaults = parse({"--headless", "--study"});
    ASSERT_EQ(error_line(defaults), "");

    // "--scale N  start with a window N times 320x240 (1-16)"
    const std::vector<std::string> scale =
        said_in_help(R"(--scale N +start with a window N times 320x240 \((\d+)-(\d+)\))");
    ASSERT_EQ(scale.size(), 2u);
    for (const std::string& good : {scale[0], scale[1]}) EXPECT_EQ(error_line(parse({"--scale", good})), "") << good;
    for (const std::string& bad : {plus(scale[0], -1), plus(scale[1], 1)})
        EXPECT_NE(error_line(parse({"--scale", bad})), "") << bad;

    // "--heap BYTES  free conventional memory (default 614400, at most 655360)"
    const std::vector<std::string> heap =
        said_in_help(R"(--heap BYTES +free conventional memory \(default (\d+), at most\s+(\d+)\))");
    ASSERT_EQ(heap.size(), 2u);
    EXPECT_EQ(std::to_string(defaults->heap_bytes), heap[0]);
    EXPECT_EQ(error_line(parse({"--headless", "--heap", heap[1]})), "");
    EXPECT_NE(error_line(parse({"--headless", "--heap", plus(heap[1], 1)})), "");

    // "--view-size WxH  ... (default 1280x960, from 320x240 to 4096x4096)"
    const std::vector<std::string> view =
        said_in_help(R"(--view-size WxH[^(]+\(default\s+(\d+)x(\d+), from (\d+)x(\d+) to (\d+)x(\d+)\))");
    ASSERT_EQ(view.size(), 6u);
    EXPECT_EQ(std::to_string(defaults->study.view_width) + "x" + std::to_string(defaults->study.view_height),
              view[0] + "x" + view[1]);
    const auto size = [&](const std::string& w, const std::string& h) {
        return error_line(parse({"--headless", "--study", "--view-size", w + "x" + h}));
    };
    EXPECT_EQ(size(view[2], view[3]), "");
    EXPECT_EQ(size(view[4], view[5]), "");
    EXPECT_NE(size(plus(view[2], -1), view[3]), "");
    EXPECT_NE(size(view[2], plus(view[3], -1)), "");
    EXPECT_NE(size(plus(view[4], 1), view[5]), "");
    EXPECT_NE(size(view[4], plus(view[5], 1)), "");

    // "Headless default: "0:Enter 360:Space 720:Space"."
    const std::vector<std::string> keys = said_in_help(R"re(Headless default: "([^"]*)")re");
    ASSERT_EQ(keys.size(), 1u);
    const Result<std::vector<ScriptItem>> script = parse_script(keys[0]);
    ASSERT_EQ(error_line(script), "");
    ASSERT_EQ(defaults->script.size(), script->size());
    for (std::size_t i = 0; i < script->size(); ++i) {
        EXPECT_EQ(defaults->script[i].frame, (*script)[i].frame);
        EXPECT_EQ(defaults->script[i].key, (*script)[i].key);
    }
}

TEST(CommandLine, RecordRefusesANameOfAnotherFormat) {
    // --help: "--record FILE.gif ... (another extension is refused)". The
    // extension is the file's, not a folder's; a name that is all extension
    // (".gif") or has none is a name.
    struct Case {
        const char* name;
        bool refused;
    };
    const Case cases[] = {
        {"run.gif", false},
        {"RUN.GIF", false},
        {"run", false},
        {"-", false},
        {".gif", false},
        {"dir.d/run", false},
        {"a.b/run.gif", false},
        {"/tmp/x.y/.png", false},
        {"run.mp4", false},
        {"run.gif.mp4", false},
        {"RUN.MP4", false},
        {"run.png", true},
        {"run.mp4.gif.webm", true},
        {"dir.gif/run.apng", true},
        {"dir.mp4/run.apng", true},
        {"run.", true},
    };
    for (const Case& c : cases) {
        const std::string error = error_line(parse({"--headless", "--record", c.name}));
        EXPECT_EQ(error.empty(), !c.refused) << c.name << ": " << error;
        if (c.refused) {
            EXPECT_EQ(error, std::string("--record writes a GIF or an MP4: '") + c.name +
                                 "' names another format (give it a .gif or an .mp4 name)");
        }
    }
}

}  // namespace
}  // namespace kalvorin::front_ends
