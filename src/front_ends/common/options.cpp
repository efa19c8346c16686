#include "front_ends/common/options.h"

namespace kalvorin::host {

namespace {

// Takes decimal digits alone: a sign, a space or "0x" fails. `value` may already be overwritten
// when this returns false, so go by the result and not by the number.
bool parse_unsigned(const std::string& text, std::uint64_t limit, std::uint64_t& value) {
    // The largest 19-digit number, 9999999999999999999, is below 2^64 (about 1.8 * 10^19), so the
    // sum below cannot wrap round and slip under the limit. Leading zeros count towards the 19.
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value <= limit;
}

}  // namespace

std::string usage_text() {
    return "usage: kalvorin [--fullscreen] [--scale N] [--square-pixels] [--integer-scale] [--vsync]\n"
           "                [--stats] [--keys SCRIPT] [--dump-frames DIR] [--dump-text FILE]\n"
           "                [--record FILE.gif] [--heap BYTES]\n"
           "       kalvorin --terminal [--terminal-mode MODE] [--stats] [--dump-frames DIR]\n"
           "                [--dump-text FILE] [--record FILE.gif] [--heap BYTES]\n"
           "       kalvorin --headless [--keys SCRIPT] [--dump-frames DIR] [--dump-text FILE]\n"
           "                [--record FILE.gif] [--heap BYTES]\n"
           "       kalvorin --help | --version\n"
           "\n"
           "Shows a text title screen, then a cube rotating in 320x200 with 256 colours: first solid\n"
           "(faces sorted by depth, back faces removed), then glenz (every face added into a\n"
           "black-to-magenta ramp). A key ends the title and each part; the pace is the 70.086 Hz\n"
           "of a VGA screen.\n"
           "\n"
           "Window (the default):\n"
           "  --fullscreen       start full screen (Alt+Enter toggles it)\n"
           "  --scale N          start with a window N times 320x240 (1-16)\n"
           "  --square-pixels    show 320x200 and 720x400 as they are, without the 4:3 shape\n"
           "  --integer-scale    scale by whole factors only\n"
           "  --vsync            take the retrace from the host screen instead of a 70.086 Hz clock\n"
           "  --stats            at exit, report refreshes, frames and frame times on standard error\n"
           "  Alt+S writes a screenshot; closing the window ends the program as Ctrl-Break does.\n"
           "\n"
           "Terminal (the default when no display can be opened and standard input and output\n"
           "are a terminal):\n"
           "  --terminal         run in this terminal: text as characters, the cube as pixels\n"
           "                     (sixel, kitty) or as block symbols; Ctrl-\\ is Ctrl-Break\n"
           "  --terminal-mode MODE  auto (the default: what the terminal says it can show),\n"
           "                     pixels, sixel, kitty, symbols, truecolor, 256 or 16 (symbols in\n"
           "                     that many colours); implies --terminal\n"
           "  --stats            at exit, report frames shown and dropped, bytes written and CPU\n"
           "\n"
           "Headless (no window, a virtual clock, the same result on every machine):\n"
           "  --headless         run without a window; keys come from the key script\n"
           "  --keys SCRIPT      items N:KEY separated by spaces: KEY is typed once N frames have\n"
           "                     been presented (0: before the program starts). KEY is a printable\n"
           "                     character or Enter, Esc, Space, Tab, Backspace, F1-F10, Up, Down,\n"
           "                     Left, Right, Home, End, PgUp, PgDn, Ins, Del, Ctrl-A-Ctrl-Z,\n"
           "                     Ctrl-Break. Default: \"0:Enter 360:Space 720:Space\".\n"
           "\n"
           "Both:\n"
           "  --dump-text FILE   write the text screen (25 lines of 80) each time the program\n"
           "                     waits for a key in text mode\n"
           "  --dump-frames DIR  write every presented frame as DIR/frame-NNNNN.png (indexed)\n"
           "  --record FILE.gif  record the presented frames as an animated GIF at the real pace\n"
           "  --heap BYTES       free conventional memory (default 614400, at most 655360)\n"
           "  --help, --version\n"
           "\n"
           "Exit codes: 0 normal end; 1 an output cannot be written or no display; 2 bad command\n"
           "line; 3 the key script ran out while the program waits for a key; 200 run-time error\n"
           "200 (division by zero); 203 run-time error 203 (heap exhausted); 255 Ctrl-Break.\n";
}

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
    ParsedOptions parsed;
    Options& o = parsed.options;
    auto fail = [&](std::string message) {
        parsed.error = std::move(message);
        return parsed;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) return false;
            out = arguments[++i];
            return true;
        };
        std::string text;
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
            o.record = text;
        } else if (argument == "--heap") {
            std::uint64_t bytes = 0;
            if (!value(text)) return fail("--heap needs a number of bytes");
            if (!parse_unsigned(text, max_heap_bytes, bytes))
                return fail("--heap takes a number of bytes from 0 to " + std::to_string(max_heap_bytes) + ", not '" +
                            text + "'");
            o.heap_bytes = static_cast<std::uint32_t>(bytes);
        } else if (argument == "--scale") {
            std::uint64_t scale = 0;
            if (!value(text)) return fail("--scale needs a number");
            if (!parse_unsigned(text, 16, scale) || scale == 0)
                return fail("--scale takes a whole number from 1 to 16, not '" + text + "'");
            o.scale = static_cast<int>(scale);
        } else {
            return fail("unknown option '" + argument + "'");
        }
    }
    ParsedScript script = parse_script(o.keys ? *o.keys : default_key_script);
    if (!script.error.empty()) return fail(script.error);
    o.script = std::move(script.items);
    return parsed;
}

}  // namespace kalvorin::host
