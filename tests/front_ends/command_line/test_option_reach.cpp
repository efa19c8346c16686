// Which front ends each command-line option reaches, as the README and the
// pages of docs/ say: every option of --help against the headless run, the
// window, the terminal and the page; and every option told in the README's
// table and in its home's page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "support/error_line.h"

namespace kalvorin::front_ends {

namespace {

using testing::error_line;

// From the README ("The command line"), docs/window.md, docs/terminal.md,
// docs/web.md, docs/recording.md and docs/study.md, and the help text:
//   - the window's options (--fullscreen, --scale, --square-pixels,
//     --integer-scale, --vsync) are "the window only";
//   - --terminal and --terminal-mode run in the terminal;
//   - --keys reaches every front end with a command line: the headless
//     run's script, and in the window and the terminal keys typed on the
//     real clock beside the user's own;
//   - --stats, --dump-text, --dump-frames, --record (with --lossless for an
//     MP4, --format for a name without extension) and --heap are options
//     of every front end that has a command line; the terminal has --stats
//     of its own and its outputs "work as in the window";
//   - the page has no command line: its ?heap=BYTES does what --heap does,
//     and nothing else of its address's query reaches it;
//   - --help, --version and --completions answer whatever else is given;
//   - --study and its options --frame, --overlay, --pixel, --step,
//     --experiment and --program-frame (with an experiment) open the study
//     mode in the window and the terminal, and
//     with --headless write one view, whose --view and --view-size are --headless's alone;
//     each of those is given with --study. The page's study address
//     (index.html#study&frame=412&overlay=faces,order, docs/study.md) takes
//     --frame, --overlay, --step, --pixel, --experiment and --program-frame;
//   - --lesson opens the guided lesson where --study opens the study mode,
//     and --chapter, given with it, its chapter; the page's lesson address
//     (index.html#lesson&chapter=3, docs/lesson.md) takes --chapter.
struct Reach {
    const char* option;
    const char* value;  // what follows the option, or nullptr
    bool headless, window, terminal, page;
    const char* with = nullptr;  // the option it needs beside it, if any
};
// clang-format off
constexpr Reach expected_reach[] = {
    // option             value        headless window terminal page
    {"--headless",        nullptr,     true,    false, false,   false},
    {"--keys",            "0:Enter",   true,    true,  true,    false},
    {"--stats",           nullptr,     true,    true,  true,    false},
    {"--dump-text",       "title.txt", true,    true,  true,    false},
    {"--dump-frames",     "frames",    true,    true,  true,    false},
    {"--record",          "run.gif",   true,    true,  true,    false},
    {"--lossless",        nullptr,     true,    true,  true,    false},  // with --record FILE.mp4
    {"--format",          "gif",       true,    true,  true,    false},  // with --record and a name without extension
    {"--heap",            "1000",      true,    true,  true,    true},
    {"--fullscreen",      nullptr,     false,   true,  false,   false},
    {"--scale",           "2",         false,   true,  false,   false},
    {"--square-pixels",   nullptr,     false,   true,  false,   false},
    {"--integer-scale",   nullptr,     false,   true,  false,   false},
    {"--vsync",           nullptr,     false,   true,  false,   false},
    {"--terminal",        nullptr,     false,   false, true,    false},
    {"--terminal-mode",   "sixel",     false,   false, true,    false},
    {"--study",           nullptr,     true,    true,  true,    false},
    {"--frame",           "5",         true,    true,  true,    true,  "--study"},
    {"--overlay",         "faces",     true,    true,  true,    true,  "--study"},
    {"--view",            "view.png",  true,    false, false,   false, "--study"},
    {"--view-text",       "view.txt",  true,    false, false,   false, "--study"},
    {"--view-size",       "640x480",   true,    false, false,   false, "--study"},
    {"--pixel",           "1,2",       true,    true,  true,    true,  "--study"},
    {"--step",            "3",         true,    true,  true,    true,  "--study"},
    {"--experiment",      "no-cull",   true,    true,  true,    true,  "--study"},
    {"--program-frame",   nullptr,     true,    true,  true,    true,  "--study"},  // with --experiment
    {"--lesson",          nullptr,     true,    true,  true,    false},
    {"--chapter",         "3",         true,    true,  true,    true,  "--lesson"},
    {"--completions",     "bash",      true,    true,  true,    false},
    {"--help",            nullptr,     true,    true,  true,    false},
    {"--version",         nullptr,     true,    true,  true,    false},
};
// clang-format on

std::string read_source(const char* path) {
    std::ifstream in(std::string(KALVORIN_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every --name in a text.
std::set<std::string> options_named_in(const std::string& text) {
    std::set<std::string> names;
    const std::regex option("--[a-z][a-z-]*[a-z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

// The option as given: with what it goes with (--lossless is an MP4
// recording's; a study option goes with --study, given after it, so that a
// refusal names the option itself), and its value.
std::vector<std::string> given(const Reach& reach) {
    std::vector<std::string> arguments;
    if (std::string(reach.option) == "--lossless") arguments = {"--record", "run.mp4"};
    if (std::string(reach.option) == "--program-frame") arguments = {"--experiment", "no-cull"};
    if (std::string(reach.option) == "--format") arguments = {"--record", "run"};
    arguments.push_back(reach.option);
    if (reach.value != nullptr) arguments.push_back(reach.value);
    if (reach.with != nullptr) arguments.push_back(reach.with);
    return arguments;
}

// An option reaches a front end with a command line when, given with what
// chooses that front end, the command line is good and still chooses it.
bool reaches(const Reach& reach, FrontEnds front_end) {
    std::vector<std::string> arguments;
    if (front_end == headless_front_end) arguments.push_back("--headless");
    if (front_end == terminal_front_end) arguments.push_back("--terminal");
    const std::vector<std::string> option = given(reach);
    arguments.insert(arguments.end(), option.begin(), option.end());
    const Result<Options> parsed = parse_options(arguments);
    return parsed && chosen_front_end(*parsed) == front_end;
}

// An option reaches the page when its address takes it: a study option as
// a setting of the study's address, read there; another as a parameter of
// the query, which the page reads (and does not leave alone).
bool reaches_page(const Reach& reach) {
    const std::string name = std::string(reach.option).substr(2);
    const std::string value = reach.value != nullptr ? reach.value : "";
    // A flag is named alone (the program's frame with an experiment).
    const std::string setting = reach.value != nullptr ? name + "=" + value : name;
    if (reach.with != nullptr)
        return std::string(reach.with) == "--lesson"
                   ? parse_page_lesson_settings(setting).ok()
                   : parse_page_study_settings(setting + (name == "program-frame" ? "&experiment=no-cull" : "")).ok();
    const Result<Options> settings = parse_page_settings({{name, value}});
    return settings && settings->given == std::vector<std::string>{reach.option};
}

TEST(OptionReach, EveryOptionOfHelpReachesTheFrontEndsTheDocumentsName) {
    // The rows are the options of --help, no more and no fewer: a new option
    // needs a row here, with the front ends the documents give it.
    std::set<std::string> rows;
    for (const Reach& reach : expected_reach) rows.insert(reach.option);
    EXPECT_EQ(options_named_in(usage_text()), rows);

    for (const Reach& reach : expected_reach) {
        EXPECT_EQ(reaches(reach, headless_front_end), reach.headless) << reach.option << " with --headless";
        EXPECT_EQ(reaches(reach, window_front_end), reach.window) << reach.option << " in the window";
        EXPECT_EQ(reaches(reach, terminal_front_end), reach.terminal) << reach.option << " with --terminal";
        EXPECT_EQ(reaches_page(reach), reach.page) << reach.option << " in the page";
    }
}

TEST(OptionReach, ThePageReadsItsAddressOnlyThroughTheOptions) {
    // page.js hands the WebAssembly every parameter of its address's query,
    // as it is, in one place; which of them are settings is the options'
    // to say (parse_page_settings).
    const std::string script = read_source("src/front_ends/browser/page.js");
    std::size_t readings = 0;
    for (std::size_t at = script.find("location.search"); at != std::string::npos;
         at = script.find("location.search", at + 1))
        ++readings;
    EXPECT_EQ(readings, 1u) << "page.js reads its address's query in more than one place";
    EXPECT_NE(script.find("new URLSearchParams(location.search)"), std::string::npos);
    EXPECT_EQ(script.find(".get(\""), std::string::npos) << "page.js picks a setting out of the query itself";
    EXPECT_EQ(script.find(".getAll(\""), std::string::npos) << "page.js picks a setting out of the query itself";
}

TEST(OptionReach, AnOptionOutsideItsReachIsRefusedNamingTheFrontEnd) {
    // Each front end by the option that chooses it, as the refusal names it.
    struct Chosen {
        FrontEnds front_end;
        std::vector<std::string> arguments;
        const char* name;
    };
    const Chosen front_ends[] = {
        {headless_front_end, {"--headless"}, "--headless"},
        {window_front_end, {}, "the window"},
        {terminal_front_end, {"--terminal"}, "--terminal"},
    };
    for (const Reach& reach : expected_reach) {
        for (const Chosen& chosen : front_ends) {
            const bool expected = chosen.front_end == headless_front_end ? reach.headless
                                  : chosen.front_end == window_front_end ? reach.window
                                                                         : reach.terminal;
            // Options that choose a front end themselves are refused by the
            // other's name, or choose their own: only the others are here.
            const std::string option = reach.option;
            if (expected || option == "--headless" || option == "--terminal" || option == "--terminal-mode") continue;
            std::vector<std::string> arguments = chosen.arguments;
            const std::vector<std::string> with = given(reach);
            arguments.insert(arguments.end(), with.begin(), with.end());
            EXPECT_EQ(error_line(parse_options(arguments)), option + " has no meaning with " + chosen.name)
                << option << " with " << chosen.name;
        }
    }
}

TEST(OptionReach, TheTerminalFallenBackToRefusesWhatTheTerminalAskedForRefuses) {
    // With no display, the window's command line runs in the terminal: each
    // option is held to the terminal's reach, as with --terminal, and the
    // refusal names the option as the one for --terminal does.
    for (const Reach& reach : expected_reach) {
        const std::string option = reach.option;
        if (!reach.window || option == "--help" || option == "--version" || option == "--completions") continue;
        std::vector<std::string> arguments = given(reach);
        const Result<Options> window = parse_options(arguments);
        ASSERT_EQ(error_line(window), "") << option;
        const std::string fallen = error_line(refusal(*window, terminal_front_end, "there"));
        EXPECT_EQ(fallen, reach.terminal ? "" : option + " has no meaning there") << option;
        arguments.insert(arguments.begin(), "--terminal");
        EXPECT_EQ(error_line(parse_options(arguments)),
                  reach.terminal ? "" : option + " has no meaning with --terminal")
            << option;
    }
    // Standard output is where the terminal draws the demo: an output sent
    // there is refused by the terminal alone, fallen back to or asked for.
    for (const char* option : {"--record", "--dump-text"}) {
        const std::string why =
            std::string(option) + " - would write into the terminal the demo is shown in; give it a file";
        const Result<Options> window = parse_options({option, "-"});
        ASSERT_EQ(error_line(window), "") << option;
        EXPECT_EQ(error_line(refusal(*window, terminal_front_end, "there")), why);
        EXPECT_EQ(error_line(refusal(*window, window_front_end, "there")), "") << option;
        EXPECT_EQ(error_line(parse_options({"--terminal", option, "-"})), why);
        EXPECT_EQ(error_line(parse_options({"--headless", option, "-"})), "") << option;
        // A file of that name is a file.
        EXPECT_EQ(error_line(parse_options({"--terminal", option, "./-"})), "") << option;
    }
}

// The options a document's tables have a row for: those named in the first
// column of a row that starts with one.
std::set<std::string> options_in_tables(const std::string& text) {
    std::set<std::string> in_tables;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("| `--")) continue;
        const std::string first = line.substr(0, line.find('|', 1));
        for (const std::string& option : options_named_in(first)) in_tables.insert(option);
    }
    return in_tables;
}

TEST(OptionReach, EveryOptionOfHelpHasARowInTheReadmeAndInAPageOfDocs) {
    const std::set<std::string> readme = options_in_tables(read_source("README.md"));
    // The pages of docs/, where each option is told in full.
    std::set<std::string> pages;
    std::size_t read = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(KALVORIN_SOURCE_DIR) + "/docs")) {
        if (entry.path().extension() != ".md") continue;
        const std::string name = "docs/" + entry.path().filename().string();
        const std::set<std::string> page = options_in_tables(read_source(name.c_str()));
        pages.insert(page.begin(), page.end());
        ++read;
    }
    EXPECT_GE(read, 6u) << "the pages of docs/ were not found";
    for (const std::string& option : options_named_in(usage_text())) {
        EXPECT_EQ(readme.count(option), 1u) << option << " has no row in the README's table of options";
        // --help, --version and --completions are told by --help itself (and
        // the completion where the README says how the program is installed).
        if (option == "--help" || option == "--version" || option == "--completions") continue;
        EXPECT_EQ(pages.count(option), 1u) << option << " has no row in a table of options of docs/";
    }
}

}  // namespace
}  // namespace kalvorin::front_ends
