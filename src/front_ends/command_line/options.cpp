#include "front_ends/command_line/options.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "front_ends/outputs/output_file.h"
#include "pc_emulated/machine.h"
#include "front_ends/command_line/study_options.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The options that mean something to some front ends only; every other
// option means the same to all. A front end's own options go here, and an
// option another front end honours too gains that front end's bit.
struct OptionReach {
    const char* option;
    unsigned front_ends;
};
// clang-format off
constexpr OptionReach option_reach[] = {
    {"--fullscreen", window_front_end},
    {"--scale", window_front_end},
    {"--square-pixels", window_front_end},
    {"--integer-scale", window_front_end},
    {"--vsync", window_front_end},
    {"--terminal", terminal_front_end},
    {"--terminal-mode", terminal_front_end},
};
// clang-format on

// How a refusal names each front end: the option that chooses it.
struct FrontEndName {
    FrontEnds front_end;
    const char* name;
};
constexpr FrontEndName front_end_names[] = {
    {window_front_end, "the window"},
    {headless_front_end, "--headless"},
    {terminal_front_end, "--terminal"},
};

unsigned reach_of(const std::string& option) {
    if (const unsigned study = study_option_reach(option)) return study;
    for (const OptionReach& reach : option_reach)
        if (option == reach.option) return reach.front_ends;
    return every_front_end;
}

const char* name_of(FrontEnds front_end) {
    for (const FrontEndName& entry : front_end_names)
        if (entry.front_end == front_end) return entry.name;
    return "this front end";
}

// A file name's extension: from the last dot of its last part, where that
// part is not all extension (".gif", "..") - as std::filesystem has it,
// written out so that the page, whose library has no file system, parses
// the command line's options too.
std::string extension_of(const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "..") return {};
    return name.substr(dot);
}

// Standard output is the terminal the demo is drawn in: a recording or a
// text dump sent there would be drawn over it.
std::string terminal_output_refusal(const Options& options) {
    for (const auto& [option, path] :
         {std::pair{"--record", &options.record}, std::pair{"--dump-text", &options.dump_text}})
        if (*path == standard_output_name)
            return std::string(option) + " - would write into the terminal the demo is shown in; give it a file";
    return {};
}

bool parse_unsigned(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= limit;
}

std::string given_twice(const std::string& option) { return option + " is given twice: give it once"; }

// --heap's value: "" and the bytes, or the line that refuses it.
std::string parse_heap(const std::string& text, std::uint32_t& bytes) {
    std::uint64_t value = 0;
    if (!parse_unsigned(text, max_heap_bytes, value))
        return "--heap takes a number of bytes from 0 to " + std::to_string(max_heap_bytes) + ", not '" + text + "'";
    bytes = static_cast<std::uint32_t>(value);
    return {};
}

}  // namespace

HeapSetting parse_heap_setting(const std::vector<std::string>& values) {
    HeapSetting setting{default_heap_bytes, {}};
    if (values.size() > 1)
        setting.error = given_twice("--heap");
    else if (!values.empty())
        setting.error = parse_heap(values.front(), setting.bytes);
    return setting;
}

std::string refusal(const Options& options, FrontEnds front_end, const std::string& where) {
    for (const std::string& option : options.given)
        if ((reach_of(option) & front_end) == 0) return option + " has no meaning " + where;
    if (front_end == terminal_front_end) return terminal_output_refusal(options);
    return {};
}

std::optional<RecordFormat> record_format_of(const std::string& name) {
    if (name == standard_output_name) return RecordFormat::mp4;
    std::string extension = extension_of(name);
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension.empty() || extension == ".gif") return RecordFormat::gif;
    if (extension == ".mp4") return RecordFormat::mp4;
    return std::nullopt;
}

FrontEnds chosen_front_end(const Options& options) {
    if (options.headless) return headless_front_end;
    if (options.terminal) return terminal_front_end;
    return window_front_end;
}

std::string usage_text() {
    return "usage: kalvorin [WINDOW OPTION]... [OPTION]...   the demo in a window\n"
           "       kalvorin --terminal [TERMINAL OPTION]... [OPTION]...\n"
           "                                   the demo in this terminal\n"
           "       kalvorin --headless [OPTION]...           no window, a virtual clock\n"
           "       kalvorin --study [STUDY OPTION]... [WINDOW OPTION]... [OPTION]...\n"
           "                                   the study mode in a window\n"
           "       kalvorin --terminal --study [STUDY OPTION]... [OPTION]...\n"
           "                                   the study mode in this terminal\n"
           "       kalvorin --headless --study --view FILE.png [STUDY OPTION]... [OPTION]...\n"
           "                                   one view of the study mode\n"
           "       kalvorin --help | --version\n"
           "\n"
           "Shows a text title screen, then a cube rotating in 320x200 with 256 colours:\n"
           "first solid (faces sorted by depth, back faces removed), then glenz (every\n"
           "face added into a black-to-magenta ramp). A key ends the title and each\n"
           "part; the pace is the 70.086 Hz of a VGA screen.\n"
           "\n"
           "Window options (the window is the default):\n"
           "  --fullscreen       start full screen (Alt+Enter toggles it)\n"
           "  --scale N          start with a window N times 320x240 (1-16), or the\n"
           "                     largest whole N the screen has room for\n"
           "  --square-pixels    show 320x200 and 720x400 as they are, not shaped 4:3\n"
           "  --integer-scale    scale by whole factors only\n"
           "  --vsync            take the retrace from the host screen instead of a\n"
           "                     70.086 Hz clock\n"
           "  Alt+S writes a screenshot (kalvorin-NNNN.png in the current folder);\n"
           "  Ctrl+Pause or Ctrl+Scroll Lock is Ctrl-Break; closing the window ends\n"
           "  the program as Ctrl-Break does.\n"
           "\n"
           "Terminal options (the terminal is the default where no display can be\n"
           "opened and standard input and output are a terminal; a window option\n"
           "is then refused as with --terminal):\n"
           "  --terminal         run in this terminal: text as characters, the cube as\n"
           "                     pixels (sixel, kitty) or as block symbols;\n"
           "                     Ctrl-\\ is Ctrl-Break\n"
           "  --terminal-mode MODE  auto (the default: what the terminal says it can\n"
           "                     show), pixels, sixel, kitty, symbols, truecolor, 256\n"
           "                     or 16 (symbols in that many colours); implies\n"
           "                     --terminal\n"
           "\n"
           "  --headless         run without a window, on a virtual clock: the same\n"
           "                     result on every machine, keys from the key script\n"
           "\n" +
           study_usage_text() +
           "\n"
           "Options of every front end:\n"
           "  --keys SCRIPT      items N:KEY separated by white space: KEY is typed once\n"
           "                     N frames have been presented (0: before the program\n"
           "                     starts); in the window and the terminal on the real\n"
           "                     clock, beside your own keys. KEY is a printable\n"
           "                     character or Enter, Esc, Space, Tab, Backspace,\n"
           "                     F1-F10, Up, Down, Left, Right, Home, End, PgUp, PgDn,\n"
           "                     Ins, Del, Ctrl-A-Ctrl-Z, Ctrl-Break (the names in\n"
           "                     any case).\n"
           "                     Headless default: \"0:Enter 360:Space 720:Space\".\n"
           "  --stats            at exit, report the frames presented and the time\n"
           "                     they took on standard error\n"
           "  --dump-text FILE   write the text screen (25 lines of 80) each time the\n"
           "                     program waits for a key in text mode\n"
           "  --dump-frames DIR  write every presented frame as DIR/frame-NNNNN.png\n"
           "                     (indexed colour); a DIR that already holds such\n"
           "                     files is refused, never mixed\n"
           "  --record FILE      record the presented frames at the real pace:\n"
           "                     FILE.gif (or a name without extension) as an\n"
           "                     animated GIF of every other frame; FILE.mp4 (or -)\n"
           "                     as H.264 video of every frame, each pixel 4x4\n"
           "                     (1280x800, shown 4:3), a fragmented MP4 when written\n"
           "                     to -, a pipe or a device (another extension is\n"
           "                     refused)\n"
           "  --lossless         with --record FILE.mp4: 320x200 in RGB, lossless\n"
           "                     H.264 that gives back every pixel exactly\n"
           "  --heap BYTES       free conventional memory (default 614400, at most\n"
           "                     655360)\n"
           "  --help, --version\n"
           "\n"
           "A value may also be joined to its option: --heap=64000. Each option with a\n"
           "value is given once.\n"
           "\n"
           "FILE - is standard output (refused in the terminal, which is drawn\n"
           "there). An output that is a symbolic link writes the file it points\n"
           "to. A run that fails removes the files it had written.\n"
           "\n"
           "Exit codes: 0 normal end; 1 an output cannot be written or no display;\n"
           "2 bad command line; 3 headless: the key script is used up while the\n"
           "program waits for a key, or while a part looks for one and finds none\n"
           "(the part would never end); 200 run-time error 200 (division by zero);\n"
           "203 run-time error 203 (heap exhausted); 255 Ctrl-Break.\n";
}

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    std::vector<std::string> valued_seen;  // the options with a value given so far
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // --name=value is --name value.
        std::string argument = arguments[i];
        std::optional<std::string> attached;
        if (const std::size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            attached = argument.substr(equals + 1);
            argument.resize(equals);
        }
        bool takes_value = false;
        auto value = [&](std::string& out) {
            takes_value = true;
            if (attached) {
                out = *attached;
                return true;
            }
            if (i + 1 >= arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        std::string text;
        if (argument.rfind("--", 0) == 0) o.given.push_back(argument);
        if (argument == "--help" || argument == "-h") {
            o.help = true;
        } else if (argument == "--version") {
            o.version = true;
        } else if (argument == "--headless") {
            o.headless = true;
        } else if (argument == "--fullscreen") {
            o.fullscreen = true;
        } else if (argument == "--square-pixels") {
            o.square_pixels = true;
        } else if (argument == "--integer-scale") {
            o.integer_scale = true;
        } else if (argument == "--vsync") {
            o.vsync = true;
        } else if (argument == "--stats") {
            o.stats = true;
        } else if (argument == "--lossless") {
            o.lossless = true;
        } else if (argument == "--terminal") {
            o.terminal = true;
        } else if (argument == "--terminal-mode") {
            if (!value(text)) return fail("--terminal-mode needs a mode");
            bool known = false;
            for (const char* mode : terminal_modes) known = known || text == mode;
            if (!known)
                return fail("--terminal-mode takes auto, pixels, sixel, kitty, symbols, truecolor, 256 or 16, not '" +
                            text + "'");
            o.terminal = true;
            o.terminal_mode = text;
        } else if (argument == "--keys") {
            if (!value(text)) return fail("--keys needs a key script");
            o.keys = text;
        } else if (argument == "--dump-frames") {
            if (!value(text) || text.empty()) return fail("--dump-frames needs a folder");
            o.dump_frames = text;
        } else if (argument == "--dump-text") {
            if (!value(text) || text.empty()) return fail("--dump-text needs a file");
            o.dump_text = text;
        } else if (argument == "--record") {
            if (!value(text) || text.empty()) return fail("--record needs a file");
            if (!record_format_of(text))
                return fail("--record writes a GIF or an MP4: '" + text +
                            "' names another format (give it a .gif or an .mp4 name)");
            o.record = text;
        } else if (argument == "--heap") {
            if (!value(text)) return fail("--heap needs a number of bytes");
            if (std::string refused = parse_heap(text, o.heap_bytes); !refused.empty()) return fail(std::move(refused));
        } else if (argument == "--scale") {
            std::uint64_t scale = 0;
            if (!value(text)) return fail("--scale needs a number");
            if (!parse_unsigned(text, 16, scale) || scale == 0)
                return fail("--scale takes a whole number from 1 to 16, not '" + text + "'");
            o.scale = static_cast<int>(scale);
        } else if (is_study_option(argument)) {
            const std::string error = parse_study_option(argument, value, o.study);
            if (!error.empty()) return fail(error);
        } else {
            return fail("unknown option '" + argument + "'");
        }
        if (attached && !takes_value) return fail(argument + " takes no value, not '" + *attached + "'");
        if (takes_value) {
            if (std::find(valued_seen.begin(), valued_seen.end(), argument) != valued_seen.end())
                return fail(given_twice(argument));
            valued_seen.push_back(argument);
        }
    }
    if (o.lossless && (!o.record || record_format_of(*o.record) != RecordFormat::mp4))
        return fail("--lossless is for an MP4 recording: give it with --record FILE.mp4");
    if (o.dump_text == standard_output_name && o.record == standard_output_name)
        return fail("--dump-text and --record cannot both write to standard output (-)");
    if (!o.help && !o.version) {
        const FrontEnds front_end = chosen_front_end(o);
        if (std::string refused = refusal(o, front_end, std::string("with ") + name_of(front_end)); !refused.empty())
            return fail(std::move(refused));
        if (const std::string error = check_study_options(o.study, o.given, front_end); !error.empty())
            return fail(error);
    }
    ParsedScript script = parse_script(o.keys ? *o.keys : default_key_script);
    if (!script.error.empty()) return fail(script.error);
    o.script = std::move(script.items);
    return parsed;
}

}  // namespace kalvorin::front_ends
