// The command line's conventions: a value joined to its option by '=', an
// option with a value given once, key-script items separated by any white
// space, and key names in any case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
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
    // The line the page shows for ?heap=abc (docs/web.md).
    EXPECT_EQ(error_line(page_heap({"abc"})), "--heap takes a number of bytes from 0 to 655360, not 'abc'");
    // Not given: the default, 600 KiB.
    const Result<Options> none = page_heap({});
    ASSERT_EQ(error_line(none), "");
    EXPECT_EQ(none->heap_bytes, 614400u);
    // Given twice, even alike: refused as --heap twice is.
    EXPECT_EQ(error_line(page_heap({"1000", "1000"})), error_of({"--heap=1000", "--heap=1000"}));
    EXPECT_EQ(error_line(page_heap({"1000", "2000"})), "--heap is given twice: give it once");
}

TEST(CommandLineConventions, ThePageRefusesAParameterThatIsNoneOfItsSettings) {
    // As the command line refuses an option it does not know: an option of
    // the front ends with a command line, a study setting outside the study's
    // address, a name that is no option at all, before a good heap or after
    // it. A long name is cut.
    const struct {
        std::vector<PageSetting> settings;
        std::string line;
    } cases[] = {
        {{{"keys", "0:Enter"}}, "unknown setting 'keys'"},
        {{{"scale", "0"}, {"heap", "1000"}}, "unknown setting 'scale'"},
        {{{"heap", "1000"}, {"stats", "1"}}, "unknown setting 'stats'"},
        {{{"frame", "3"}}, "unknown setting 'frame'"},
        {{{"utm_source", "x"}}, "unknown setting 'utm_source'"},
        {{{"", "x"}}, "unknown setting ''"},
        {{{std::string(5000, 'k'), ""}}, "unknown setting '" + std::string(60, 'k') + "...'"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_line(parse_page_settings(c.settings)), c.line);
    const Result<Options> good = parse_page_settings({{"heap", "1000"}});
    ASSERT_EQ(error_line(good), "");
    EXPECT_EQ(good->heap_bytes, 1000u);
}

// Whether `text` is a number from `low` to `high` as --help has numbers:
// decimal digits alone, fewer than 20 of them; worked out on the digits as
// text, so that no value is too large for it.
bool within(const std::string& text, const std::string& low, const std::string& high) {
    if (text.empty() || text.size() >= 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const std::string digits = text.substr(std::min(text.find_first_not_of('0'), text.size() - 1));
    const auto less = [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    };
    return !less(digits, low) && !less(high, digits);
}

TEST(CommandLineConventions, EveryNumberIsReadWithoutWrappingRound) {
    // Each place a number is read, with the range it takes, and what a good
    // one sets (nothing: it was refused).
    using Read = std::function<std::optional<std::uint64_t>(const std::string&)>;
    const auto option = [](std::vector<std::string> before, std::string after,
                           std::function<std::uint64_t(const Options&)> set) -> Read {
        return [=](const std::string& text) -> std::optional<std::uint64_t> {
            std::vector<std::string> arguments = before;
            arguments.back() += text + after;
            const Result<Options> parsed = parse_options(arguments);
            if (!parsed) {
                // Refused with the usual one line, naming the value as given.
                EXPECT_NE(parsed.error().message().find(text + after + "'"), std::string::npos)
                    << parsed.error().message();
                return std::nullopt;
            }
            return set(*parsed);
        };
    };
    const auto study = [](std::string name, std::string after,
                          std::function<std::uint64_t(const StudyOptions&)> set) -> Read {
        return [=](const std::string& text) -> std::optional<std::uint64_t> {
            const Result<StudyOptions> read = parse_page_study_settings(name + "=" + text + after);
            return read ? std::optional<std::uint64_t>(set(*read)) : std::nullopt;
        };
    };
    struct Place {
        const char* what;
        const char* low;
        const char* high;
        Read read;
        bool read_as_script = false;
    };
    const Place places[] = {
        {"--heap", "0", "655360",
         option({"--headless", "--heap="}, "", [](const Options& o) { return std::uint64_t{o.heap_bytes}; })},
        {"--scale", "1", "16", option({"--scale="}, "", [](const Options& o) { return std::uint64_t(o.scale); })},
        {"--frame", "0", "999999999",
         option({"--headless", "--study", "--frame="}, "",
                [](const Options& o) { return static_cast<std::uint64_t>(o.study.frame); })},
        {"--step", "0", "9999",
         option({"--headless", "--study", "--step="}, "",
                [](const Options& o) { return static_cast<std::uint64_t>(*o.study.step); })},
        {"--view-size's width", "320", "4096",
         option({"--headless", "--study", "--view-size="}, "x960",
                [](const Options& o) { return static_cast<std::uint64_t>(o.study.view_width); })},
        {"--pixel's y", "0", "199",
         option({"--headless", "--study", "--pixel=0,"}, "",
                [](const Options& o) { return static_cast<std::uint64_t>(o.study.pixel->y); })},
        // A day of refreshes at 70.086 Hz: 86,400 x 25,175,000 / 359,200.
        {"a key script's frame", "0", "6055456",
         option({"--headless", "--keys="}, ":a", [](const Options& o) { return o.script.at(0).frame; }), true},
        {"the page's ?heap", "0", "655360",
         [](const std::string& text) -> std::optional<std::uint64_t> {
             const Result<Options> page = parse_page_settings({{"heap", text}});
             return page ? std::optional<std::uint64_t>(page->heap_bytes) : std::nullopt;
         }},
        {"the page's #study&frame", "0", "999999999",
         study("frame", "", [](const StudyOptions& s) { return static_cast<std::uint64_t>(s.frame); })},
        {"the page's #study&pixel's x", "0", "319",
         study("pixel", ",0", [](const StudyOptions& s) { return static_cast<std::uint64_t>(s.pixel->x); })},
    };
    const char* values[] = {
        "0",
        "1",
        "16",
        "17",
        "199",
        "200",
        "655360",
        "655361",
        "65537",
        "6055456",
        "6055457",
        "4294967297",            // 2^32 + 1: 1 in 32 bits
        "9223372036854775809",   // 2^63 + 1: negative as a signed 64-bit number
        "9999999999999999999",   // 19 digits
        "18446744073709551615",  // 2^64 - 1, 20 digits
        "18446744073709551617",  // 2^64 + 1: 1 in 64 bits
        "36893488147419103233",  // 2^65 + 1: 1 in 64 bits
        "99999999999999999999",
        "999999999999999999999999999999",
        "0000000000000000001",   // 19 digits, 1
        "00000000000000000001",  // 20 digits, 1
        "0016",
        "+1",
        "-1",
        "-0",
        " 1",
        "1 ",
        "",
        "1e3",
        "0x10",
        "1.0",
        "١",
    };
    for (const Place& place : places)
        for (const std::string value : values) {
            // A key script's items are separated by white space.
            if (place.read_as_script && value.find(' ') != std::string::npos) continue;
            const std::optional<std::uint64_t> read = place.read(value);
            ASSERT_EQ(read.has_value(), within(value, place.low, place.high)) << place.what << " " << value;
            if (read) {
                EXPECT_EQ(*read, std::stoull(value)) << place.what << " " << value;
            }
        }
}

TEST(CommandLineConventions, AnUnknownOptionNamesTheOneItIsCloseTo) {
    struct Case {
        const char* given;
        const char* meant;  // nullptr: none is close enough
    };
    const Case cases[] = {
        {"--heapp", "--heap"},
        {"--hepa", "--heap"},  // a letter added; two swapped
        {"--fulscreen", "--fullscreen"},
        {"--vsinc", "--vsync"},  // a letter left out; changed
        {"--stat", "--stats"},
        {"--viewsize", "--view-size"},
        {"--terminal-mod", "--terminal-mode"},
        {"--recrod", "--record"},
        {"headless", "--headless"},
        {"-headless", "--headless"},
        {"--HEADLESS", "--headless"},
        {"--bogus", nullptr},
        {"--hep", nullptr},  // --heap and --help are as close
        {"--x", nullptr},
        {"--dump", nullptr},
        {"--colour", nullptr},
        {"-", nullptr},
        {"---", nullptr},
        {"", nullptr},
        {"--he", nullptr},
        {"--fullscreeeeen", nullptr},
    };
    for (const Case& c : cases) {
        const std::string error = error_of({c.given});
        const std::string line = std::string("unknown option '") + c.given + "'";
        EXPECT_EQ(error, c.meant == nullptr ? line : line + ": did you mean " + c.meant + "?") << c.given;
    }
    // A value joined to it is not the option's name.
    EXPECT_EQ(error_of({"--heapp=5"}), "unknown option '--heapp': did you mean --heap?");
}

TEST(CommandLineConventions, DoubleDashEndsTheOptionsAndNothingMayFollowIt) {
    const Result<Options> parsed = parse({"--headless", "--stats", "--"});
    ASSERT_EQ(error_line(parsed), "");
    EXPECT_TRUE(parsed->headless && parsed->stats);
    EXPECT_EQ(error_line(parse({"--"})), "");
    // There are no operands: whatever follows is refused as one, an option's
    // name too, and a value is never taken for the end.
    EXPECT_EQ(error_of({"--headless", "--", "x"}), "unexpected operand 'x' after --: kalvorin takes none");
    EXPECT_EQ(error_of({"--", "--headless"}), "unexpected operand '--headless' after --: kalvorin takes none");
    EXPECT_EQ(error_of({"--", "--"}), "unexpected operand '--' after --: kalvorin takes none");
    EXPECT_EQ(error_of({"--headless", "--keys", "--"}), "key script item '--' is not N:KEY");
    EXPECT_EQ(error_of({"--headless", "--dump-text", "--", "--"}), "");
    EXPECT_EQ(error_of({"--=x"}), "unknown option '--'");
}

TEST(CommandLineConventions, AKeyMayWaitADayOfRefreshesAndNoLonger) {
    // 86,400 s of refreshes of 359,200 dots at 25.175 MHz: 6,055,456.57.
    const Result<std::vector<ScriptItem>> last = parse_script("0:Enter 6055456:Space");
    ASSERT_EQ(error_line(last), "");
    EXPECT_EQ(last->back().frame, 6055456u);
    for (const char* far : {"6055457:Space", "4294967296:Space", "9999999999999999999:Space"})
        EXPECT_EQ(error_line(parse_script(std::string("0:Enter ") + far)),
                  std::string("key script item '") + far +
                      "' comes after frame 6055456, the last a key may wait for (a day of refreshes at 70.086 Hz)")
            << far;
}

TEST(CommandLineConventions, AnErrorLineQuotesSixtyColumnsOfTheInputWithItsUnprintableBytesWrittenOut) {
    const std::string sixty(60, 'a');
    struct Case {
        std::string item;    // a key script item, refused for its key
        std::string quoted;  // as the line quotes it
    };
    const Case cases[] = {
        {"0:" + std::string(58, 'a'), "'0:" + std::string(58, 'a') + "'"},       // 60: all of it
        {"0:" + std::string(59, 'a'), "'0:" + std::string(58, 'a') + "...'"},    // 61: cut
        {"0:" + std::string(5000, 'a'), "'0:" + std::string(58, 'a') + "...'"},  // 5,002
        {"0:" + std::string(70, '\xff'), "'0:" +
                                             [] {  // not UTF-8
                                                 std::string escapes;
                                                 for (int i = 0; i < 14; ++i) escapes += "\\xff";
                                                 return escapes;
                                             }() +
                                             "...'"},
        {"0:\xc3\xa9t\xc3\xa9", "'0:\xc3\xa9t\xc3\xa9'"},  // UTF-8: as it is, a column each
        {"0:" + std::string(57, 'a') + "\xc3\xa9", "'0:" + std::string(57, 'a') + "\xc3\xa9'"},
        {"0:\x1b[2J", "'0:\\x1b[2J'"},  // a terminal's escape
        {"0:\xc2\x9b"
         "2J",
         "'0:\\xc2\\x9b2J'"},  // C1's CSI
        {"0:\x7f", "'0:\\x7f'"},
        {"0:\xe2\x82", "'0:\\xe2\\x82'"},                    // cut short
        {"0:\xc0\xaf", "'0:\\xc0\\xaf'"},                    // too long a form
        {"0:\xed\xa0\x80", "'0:\\xed\\xa0\\x80'"},           // a surrogate
        {"0:\xf4\x90\x80\x80", "'0:\\xf4\\x90\\x80\\x80'"},  // past U+10FFFF
        {"0:\xf0\x9f\x98\x80", "'0:\xf0\x9f\x98\x80'"},      // U+1F600
    };
    for (const Case& c : cases)
        EXPECT_EQ(error_line(parse_script(c.item)), "key script item " + c.quoted + " names an unknown key")
            << c.quoted;
    // Every place the command line quotes what it refuses.
    const std::string long_name = "--" + std::string(100, 'x') + "\x1b";
    EXPECT_EQ(error_of({long_name}), "unknown option '--" + std::string(58, 'x') + "...'");
    EXPECT_EQ(error_of({"--heap", "\x1b" + sixty}),
              "--heap takes a number of bytes from 0 to 655360, not '\\x1b" + std::string(56, 'a') + "...'");
    EXPECT_EQ(error_of({"--stats=\n"}), "--stats takes no value, not '\\n'");
    EXPECT_EQ(error_of({"--record", sixty + ".png"}), "--record writes a GIF or an MP4: '" + sixty +
                                                          "...' names another format (give it a .gif or an "
                                                          ".mp4 name)");
    EXPECT_EQ(error_line(parse_page_study_settings("\xff=1")),
              "'\\xff' is no study setting (frame, overlay, pixel, step, experiment, program-frame)");
}

TEST(CommandLineConventions, StandardOutputHoldsNoFolder) {
    EXPECT_EQ(error_of({"--headless", "--dump-frames", "-"}),
              "--dump-frames writes a folder of files, which standard output (-) cannot hold: name a folder (./- "
              "for one named -)");
    EXPECT_EQ(error_of({"--headless", "--dump-frames=-"}), error_of({"--headless", "--dump-frames", "-"}));
    EXPECT_EQ(error_of({"--headless", "--dump-frames", "./-"}), "");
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
