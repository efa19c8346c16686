// The command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/command_line/script.h"
#include "front_ends/command_line/study_options.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

// The front ends, as sets of them (an option's reach).
enum FrontEnds : unsigned {
    window_front_end = 1u << 0,
    headless_front_end = 1u << 1,
    terminal_front_end = 1u << 2,
    every_front_end = window_front_end | headless_front_end | terminal_front_end,
};

// The conventional memory the program may take when --heap is not given.
inline constexpr std::uint32_t default_heap_bytes = 600 * 1024;

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;

    std::optional<std::string> keys;         // the key script's text, as given
    std::vector<ScriptItem> script;          // parsed from keys, or the default script
    std::optional<std::string> dump_frames;  // folder
    std::optional<std::string> dump_text;    // file
    std::optional<std::string> record;       // a .gif or an .mp4 file (record_format_of says which)
    bool lossless = false;                   // the MP4 in 320x200 RGB, every pixel exact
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

// Why the options cannot run on `front_end` (one of FrontEnds), or "" when
// they can: an option given that means nothing there ("--scale has no
// meaning " followed by `where`, which names the front end: "with
// --terminal", "there"), or, in the terminal, an output sent to standard
// output, where the demo is drawn. parse_options refuses by this for the
// front end the options choose; a run that falls back to another front end
// asks it again for that one.
std::string refusal(const Options& options, FrontEnds front_end, const std::string& where);

// What --terminal-mode takes: auto, pixels (kitty or sixel), sixel, kitty,
// symbols (in as many colours as the terminal has), truecolor, 256, 16.
inline constexpr const char* terminal_modes[] = {"auto",    "pixels",    "sixel", "kitty",
                                                 "symbols", "truecolor", "256",   "16"};

// The script used when --keys is not given: each part shows one whole cycle.
inline constexpr const char* default_key_script = "0:Enter 360:Space 720:Space";

// What --record writes to a name: its extension says (in any case); a name
// without one (a pipe, a device) is a GIF, except standard output ("-"),
// which gets the MP4 that a player reads as it comes. Nothing for a name
// that says another format.
enum class RecordFormat { gif, mp4 };
std::optional<RecordFormat> record_format_of(const std::string& name);

struct ParsedOptions {
    Options options;
    std::string error;  // empty when the command line is good
};

ParsedOptions parse_options(const std::vector<std::string>& arguments);

// The page's ?heap=N, given once for each of `values`: the bytes, or the line
// that refuses them, as parse_options has --heap=N (the one parse for both;
// the page needs no more of the command line).
struct HeapSetting {
    std::uint32_t bytes;
    std::string error;  // empty when the setting is good
};
HeapSetting parse_heap_setting(const std::vector<std::string>& values);

// What --help prints.
std::string usage_text();

// What follows a usage error's line.
inline constexpr const char* usage_hint = "see 'kalvorin --help'";

}  // namespace kalvorin::front_ends
