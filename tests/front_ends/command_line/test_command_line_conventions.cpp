// The command line's conventions: a value joined to its option by '=', an
// option with a value given once, key-script items separated by any white
// space, and key names in any case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/command_line/script.h"
#include "pc_emulated/keys.h"
#include "support/error_line.h"

namespace kalvorin::front_ends {

namespace {

using testing::error_line;

Result<Options> parse(std::vector<std::string> arguments) { return parse_options(arguments); }
std::string error_of(std::vector<std::string> arguments) { return error_line(parse_options(arguments)); }

TEST(CommandLineConventions, AValueJoinedByAnEqualsSignIsTheValue) {
    // --dump-text= is an empty file name, refused as "--dump-text" without one.
    EXPECT_EQ(error_of({"--headless", "--heap=64000", "--keys=0:Enter 3:Space 6:Space", "--record=a=b.gif",
                        "--dump-text=", "--dump-frames=f"}),
              "--dump-text needs a file");
    const Result<Options> q =
        parse({"--headless", "--heap=64000", "--keys=0:Enter 3:Space 6:Space", "--record=a=b.gif", "--stats"});
    ASSERT_EQ(error_line(q), "");
    EXPECT_EQ(q->heap_bytes, 64000u);
    ASSERT_EQ(q->script.size(), 3u);
    EXPECT_EQ(q->script[2].frame, 6u);
    EXPECT_EQ(q->record, "a=b.gif");  // only the first '=' joins
    EXPECT_EQ(parse({"--scale=3"})->scale, 3);
    EXPECT_EQ(parse({"--terminal-mode=sixel"})->terminal_mode, "sixel");
    // The joined form is checked as the separate one is.
    EXPECT_EQ(error_of({"--headless", "--heap=abc"}), error_of({"--headless", "--heap", "abc"}));
    EXPECT_EQ(error_of({"--scale=0"}), error_of({"--scale", "0"}));
}

TEST(CommandLineConventions, AnOptionWithoutAValueTakesNone) {
    for (const char* flag : {"--stats=1", "--headless=yes", "--fullscreen=", "--vsync=on"}) {
        const std::string error = error_of({flag});
        EXPECT_NE(error.find("takes no value"), std::string::npos) << flag << ": " << error;
    }
    EXPECT_EQ(error_of({"--bogus=1"}), "unknown option '--bogus'");
}

TEST(CommandLineConventions, AnOptionWithAValueGivenTwiceIsRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--headless", "--record", "a.gif", "--record", "b.gif"},
        {"--headless", "--record=a.gif", "--record", "a.gif"},
        {"--headless", "--heap", "1000", "--heap=1000"},
        {"--headless", "--keys", "0:Enter", "--keys", "0:Esc"},
        {"--headless", "--dump-text", "a", "--dump-text", "b"},
        {"--headless", "--dump-frames", "a", "--dump-frames", "b"},
        {"--scale", "2", "--scale", "3"},
        {"--terminal-mode", "16", "--terminal-mode", "256"},
    };
    for (const auto& arguments : cases) {
        const std::string error = error_of(arguments);
        EXPECT_NE(error.find("is given twice"), std::string::npos) << arguments[1] << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // A flag given twice means what it means once.
    EXPECT_EQ(error_of({"--headless", "--stats", "--stats"}), "");
}

// The page's ?heap=VALUE, each given once.
Result<Options> page_heap(const std::vector<std::string>& values) {
    std::vector<PageSetting> settings;
    for (const std::string& value : values) settings.push_back({"heap", value});
    return parse_page_settings(settings);
}

TEST(CommandLineConventions, ThePagesHeapSettingIsReadAsTheCommandLinesHeap) {
    // ?heap=N is --heap=N: the same bytes, the same refusal, word for word.
    struct Case {
        const char* value;
        std::uint32_t bytes;  // when good
        bool good;
    };
    const Case cases[] = {
        {"0", 0, true},
        {"64000", 64000, true},
        {"655360", 655360, true},
        {"00100", 100, true},
        {"abc", 0, false},
        {"700000", 0, false},
        {"-1", 0, false},
        {"", 0, false},
        {"655361", 0, false},
        {" 1", 0, false},
        {"1e3", 0, false},
        {"0x10", 0, false},
        {"1=2", 0, false},
        {"99999999999999999999999", 0, false},
        {"18446744073709551617", 0, false},
    };
    for (const Case& c : cases) {
        const Result<Options> page = page_heap({c.value});
        const std::string command_line = error_of({std::string("--heap=") + c.value});
        EXPECT_EQ(error_line(page), command_line) << c.value;
        EXPECT_EQ(page.ok(), c.good) << c.value << ": " << error_line(page);
        if (c.good && page) {
            EXPECT_EQ(page->heap_bytes, c.bytes) << c.value;
        }
    }
    // The line the README gives.
    EXPECT_EQ(error_line(page_heap({"abc"})), "--heap takes a number of bytes from 0 to 655360, not 'abc'");
    // Not given: the default, 600 KiB.
    const Result<Options> none = page_heap({});
    ASSERT_EQ(error_line(none), "");
    EXPECT_EQ(none->heap_bytes, 614400u);
    // Given twice, even alike: refused as --heap twice is.
    EXPECT_EQ(error_line(page_heap({"1000", "1000"})), error_of({"--heap=1000", "--heap=1000"}));
    EXPECT_EQ(error_line(page_heap({"1000", "2000"})), "--heap is given twice: give it once");
}

TEST(CommandLineConventions, ThePageLeavesAParameterThatIsNoneOfItsSettingsAlone) {
    // An address may carry anything: the options of the front ends with a
    // command line, and names that are no option at all, are none of the
    // page's, and refuse nothing.
    const Result<Options> page = parse_page_settings(
        {{"scale", "0"}, {"keys", "0:Bogus"}, {"stats", "1"}, {"frame", "x"}, {"utm_source", "x"}, {"heap", "1000"}});
    ASSERT_EQ(error_line(page), "");
    EXPECT_EQ(page->heap_bytes, 1000u);
    EXPECT_EQ(page->scale, 0);
    EXPECT_FALSE(page->keys.has_value());
    EXPECT_EQ(page->given, std::vector<std::string>{"--heap"});
}

TEST(CommandLineConventions, AnyWhiteSpaceSeparatesKeyScriptItems) {
    const Result<std::vector<ScriptItem>> parsed = parse_script("0:Enter\t360:Space\n720:Space\r\n\v\f 721:a");
    ASSERT_EQ(error_line(parsed), "");
    ASSERT_EQ(parsed->size(), 4u);
    EXPECT_EQ((*parsed)[1].frame, 360u);
    EXPECT_EQ((*parsed)[1].key, 0x3920);
    EXPECT_EQ((*parsed)[3].key, 0x1E61);
    // A script read from a file ends with a line end.
    EXPECT_EQ(parse_script("0:Enter 3:Space 6:Space\n")->size(), 3u);
}

TEST(CommandLineConventions, KeyNamesAreTheSameInAnyCase) {
    struct Case {
        const char* name;
        emulated::KeyWord word;
    };
    const Case cases[] = {
        {"enter", 0x1C0D},
        {"ENTER", 0x1C0D},
        {"esc", 0x011B},
        {"ESC", 0x011B},
        {"space", 0x3920},
        {"f1", 0x3B00},
        {"F10", 0x4400},
        {"pgup", 0x4900},
        {"PGDN", 0x5100},
        {"del", 0x5300},
        {"ctrl-c", 0x2E03},
        {"CTRL-Z", 0x2C1A},
        {"Ctrl-a", 0x1E01},
        // One character is that character: a and A are two keys.
        {"a", 0x1E61},
        {"A", 0x1E41},
    };
    for (const Case& c : cases) {
        const auto word = emulated::key_word_for_name(c.name);
        ASSERT_TRUE(word.has_value()) << c.name;
        EXPECT_EQ(*word, c.word) << c.name;
    }
    for (const char* bad : {"f11", "ctrl-1", "ctrl-", "entr", "alt-a"})
        EXPECT_FALSE(emulated::key_word_for_name(bad).has_value()) << bad;
    const Result<std::vector<ScriptItem>> parsed = parse_script("0:enter 1:ctrl-break 2:CTRL-BREAK");
    ASSERT_EQ(error_line(parsed), "");
    EXPECT_TRUE((*parsed)[1].ctrl_break);
    EXPECT_TRUE((*parsed)[2].ctrl_break);
}

}  // namespace

}  // namespace kalvorin::front_ends
