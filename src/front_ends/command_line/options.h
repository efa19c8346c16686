// The command line, and the page's settings, read by the option table
// (option_table.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/command_line/option_table.h"
#include "front_ends/command_line/script.h"
#include "front_ends/command_line/study_options.h"
#include "front_ends/outputs/result.h"

namespace kalvorin::front_ends {

// The conventional memory the program may take when --heap is not given.
inline constexpr std::uint32_t default_heap_bytes = 600 * 1024;

// The formats --record writes.
enum class RecordFormat { gif, mp4 };

struct Options {
    bool help = false;
    bool version = false;
    std::optional<std::string> completions;  // the shell whose completion script to print
    bool headless = false;

    std::optional<std::string> keys;            // the key script's text, as given
    std::vector<ScriptItem> script;             // parsed from keys, or the default script
    std::optional<std::string> dump_frames;     // folder
    std::optional<std::string> dump_text;       // file
    std::optional<std::string> record;          // a .gif or an .mp4 file (record_format_of says which)
    std::optional<RecordFormat> record_format;  // --format: for a name without an extension
    bool lossless = false;                      // the MP4 in 320x200 RGB, every pixel exact
    std::uint32_t heap_bytes = default_heap_bytes;

    // The window.
    int scale = 0;  // 0: the default size
    bool fullscreen = false;
    bool square_pixels = false;
    bool integer_scale = false;
    bool vsync = false;
    bool stats = false;

    // The terminal.
    bool terminal = false;
    std::string terminal_mode = "auto";  // one of terminal_modes

    // The study mode (study_options.h).
    StudyOptions study;

    std::vector<std::string> given;  // the options as named on the command line
};

// The front end the options choose (one of FrontEnds).
FrontEnds chosen_front_end(const Options& options);

// Why the options cannot run on `front_end` (one of FrontEnds), or no
// Error when they can: an option given that means nothing there ("--scale
// has no meaning " followed by `where`, which names the front end: "with
// --terminal", "there"), in the terminal an output sent to standard
// output, where the demo is drawn, and a study option without --study or
// one that means nothing with it. parse_options refuses by this for the
// front end the options choose; a run that falls back to another front end
// asks it again for that one.
Error refusal(const Options& options, FrontEnds front_end, const std::string& where);

// What --terminal-mode takes: auto, pixels (kitty or sixel), sixel, kitty,
// symbols (in as many colours as the terminal has), truecolor, 256, 16.
inline constexpr const char* terminal_modes[] = {"auto",    "pixels",    "sixel", "kitty",
                                                 "symbols", "truecolor", "256",   "16"};

// The script used when --keys is not given: each part shows one whole cycle.
inline constexpr const char* default_key_script = "0:Enter 360:Space 720:Space";

// What --record writes to a name: its extension says (in any case); a name
// without one (standard output as "-", /dev/stdout, a pipe, a device) gets
// `asked` (--format), by default the MP4 that a player reads as it comes.
// Nothing for a name that says another format.
std::optional<RecordFormat> record_format_of(const std::string& name, std::optional<RecordFormat> asked = {});

// What --format takes, in RecordFormat's order.
inline constexpr const char* record_formats[] = {"gif", "mp4"};

// The command line (without the program's name): the options, or the one
// line that refuses it.
Result<Options> parse_options(const std::vector<std::string>& arguments);

// One parameter of the page's address.
struct PageSetting {
    std::string name;
    std::string value;
};

// The page's settings, from its address's query (?heap=64000), in order:
// a parameter named as an option that reaches the page (outside the study
// mode) is read as --NAME=VALUE is on the command line, refused as it is
// refused there, word for word; any other parameter is refused, as the
// command line refuses an option it does not know: "unknown setting
// 'NAME'" (a long name cut to its first 60 characters and "...").
Result<Options> parse_page_settings(const std::vector<PageSetting>& settings);

// The settings of the page's study address, what follows "#study&"
// ("frame=412&overlay=faces,order&step=3&pixel=10,20"): each an option of
// the study mode that reaches the page, read as on the command line.
Result<StudyOptions> parse_page_study_settings(std::string_view text);

// The settings of the page's lesson address, what follows "#lesson&"
// ("chapter=3"): each an option of the lesson that reaches the page, read as
// on the command line; the options come back with the lesson on.
Result<StudyOptions> parse_page_lesson_settings(std::string_view text);

// What follows a usage error's line.
inline constexpr const char* usage_hint = "see 'kalvorin --help'";

}  // namespace kalvorin::front_ends
