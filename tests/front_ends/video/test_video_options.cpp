// The command line of the recording: which format --record writes to a name,
// --lossless only with an MP4 one, and each refusal a usage error.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "support/error_line.h"
#include "support/work_folder.h"
#include "front_ends/video/run_kalvorin.h"

namespace kalvorin::testing {
namespace {

using front_ends::parse_options;
using front_ends::record_format_of;
using front_ends::RecordFormat;

TEST(VideoOptions, TheNameSaysTheFormat) {
    struct Case {
        const char* name;
        std::optional<RecordFormat> format;
    };
    const Case cases[] = {
        {"run.gif", RecordFormat::gif},
        {"run.GIF", RecordFormat::gif},
        {"a.mp4/run.gif", RecordFormat::gif},
        {"run.mp4", RecordFormat::mp4},
        {"run.Mp4", RecordFormat::mp4},
        {"a.gif/run.mp4", RecordFormat::mp4},
        // Without an extension, standard output and the names of a device or
        // a pipe alike: the MP4 a player reads as it comes, unless --format
        // says otherwise.
        {"-", RecordFormat::mp4},
        {"/dev/stdout", RecordFormat::mp4},
        {"run", RecordFormat::mp4},
        {"/dev/full", RecordFormat::mp4},
        {".gif", RecordFormat::mp4},
        {"run.png", std::nullopt},
        {"run.mp4.avi", std::nullopt},
        {"run.mov", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record_format_of(c.name), c.format) << c.name;
        // --format decides for a name without an extension only.
        const bool bare = c.format == RecordFormat::mp4 && std::string(c.name).find(".mp4") == std::string::npos &&
                          std::string(c.name).find(".Mp4") == std::string::npos;
        EXPECT_EQ(record_format_of(c.name, RecordFormat::gif), bare ? RecordFormat::gif : c.format) << c.name;
        EXPECT_EQ(record_format_of(c.name, RecordFormat::mp4), c.format) << c.name;
    }
}

TEST(VideoOptions, FormatDecidesForANameWithoutAnExtensionAndAgreesWithOneThatHasIt) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;                        // "": good
        std::optional<RecordFormat> format = {};  // what it records
    };
    const Case cases[] = {
        {{"--record", "-", "--format", "gif"}, "", RecordFormat::gif},
        {{"--format=mp4", "--record", "/dev/stdout"}, "", RecordFormat::mp4},
        {{"--record", "pipe", "--format", "gif"}, "", RecordFormat::gif},
        {{"--record", "run.gif", "--format", "gif"}, "", RecordFormat::gif},
        {{"--record", "run.mp4", "--format", "mp4", "--lossless"}, "", RecordFormat::mp4},
        {{"--record", "run.gif", "--format", "mp4"}, "--format mp4 and the name 'run.gif' say two formats: give one"},
        {{"--record", "run.MP4", "--format", "gif"}, "--format gif and the name 'run.MP4' say two formats: give one"},
        {{"--format", "gif"}, "--format gif is for --record: give it with --record FILE"},
        {{"--record", "-", "--format", "png"}, "--format takes gif or mp4, not 'png'"},
        {{"--record", "-", "--format"}, "--format needs a format"},
        {{"--record", "-", "--format", "gif", "--format", "gif"}, "--format is given twice: give it once"},
        {{"--record", "-", "--format", "gif", "--lossless"},
         "--lossless is for an MP4 recording: give it with --record FILE.mp4"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--headless"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const auto parsed = parse_options(arguments);
        ASSERT_EQ(error_line(parsed), c.error) << c.arguments[1];
        if (parsed) {
            EXPECT_EQ(record_format_of(*parsed->record, parsed->record_format), c.format) << c.arguments[1];
        }
    }
}

TEST(VideoOptions, LosslessGoesWithAnMp4Recording) {
    for (const std::vector<std::string>& good : std::vector<std::vector<std::string>>{
             {"--headless", "--record", "run.mp4", "--lossless"},
             {"--headless", "--lossless", "--record=run.MP4"},
             {"--headless", "--record", "-", "--lossless"},
             {"--headless", "--record", "pipe", "--lossless"},
         }) {
        const auto p = parse_options(good);
        ASSERT_EQ(error_line(p), "") << good.back();
        EXPECT_TRUE(p->lossless);
    }
    EXPECT_FALSE(parse_options({"--headless", "--record", "run.mp4"})->lossless);
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case refused[] = {
        {{"--headless", "--lossless"}, "--lossless is for an MP4 recording: give it with --record FILE.mp4"},
        {{"--headless", "--lossless", "--record", "run.gif"},
         "--lossless is for an MP4 recording: give it with --record FILE.mp4"},
        {{"--headless", "--lossless", "--record", "pipe", "--format", "gif"},
         "--lossless is for an MP4 recording: give it with --record FILE.mp4"},
        {{"--headless", "--record", "run.avi"},
         "--record writes a GIF or an MP4: 'run.avi' names another format (give it a .gif or an .mp4 name)"},
        {{"--headless", "--lossless=yes", "--record", "run.mp4"}, "--lossless takes no value, not 'yes'"},
    };
    for (const Case& c : refused) EXPECT_EQ(error_line(parse_options(c.arguments)), c.error) << c.arguments[1];
}

// What a user sees: the line, where the usage is, exit code 2, nothing made.
class VideoUsage : public WorkFolderTest {};

// Goes through the executable rather than parse_options(), to check what is printed and how the
// process ends. Exit code 2 keeps a wrong command line apart from a recording that could not be
// written, which ends with 1.
TEST_F(VideoUsage, ARefusalIsAUsageErrorAndMakesNothing) {
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--headless", "--lossless"},
             {"--headless", "--record", (dir / "run.gif").string(), "--lossless"},
             {"--headless", "--record", (dir / "run.webm").string()},
         }) {
        const Ran r = run_kalvorin(dir, arguments);
        EXPECT_EQ(r.code, 2) << arguments.back();
        EXPECT_EQ(r.out, "");
        // The message opens with the option at fault and closes with the pointer to the help, so
        // the exact wording in between is left to the test above.
        EXPECT_TRUE(r.err.starts_with("kalvorin: --")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nsee 'kalvorin --help'\n")) << r.err;
        // Checked after each run, so a file left by one refusal is not blamed on a later one.
        EXPECT_TRUE(names_in(dir).empty());
    }
    // Help that was asked for is looked for on standard output, where the refusals above print
    // nothing.
    const Ran help = run_kalvorin(dir, {"--help"});
    EXPECT_NE(help.out.find("--lossless"), std::string::npos);
    EXPECT_NE(help.out.find("FILE.mp4"), std::string::npos);
}

}  // namespace
}  // namespace kalvorin::testing
