// Entry point: reads the command line and hands the run to a front end.
#include <csignal>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "front_ends/command_line/completions.h"
#include "front_ends/command_line/options.h"
#include "front_ends/headless/headless.h"
#include "front_ends/headless/headless_study.h"
#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/quoted.h"
#include "front_ends/terminal/terminal.h"
#include "front_ends/terminal/terminal_study.h"
#if KALVORIN_HAVE_WINDOW
#include "front_ends/window/window.h"
#include "front_ends/window/window_study.h"
#endif

namespace {

using namespace kalvorin::front_ends;

// The line as it is said: an argument it quotes may hold a line break or a
// terminal's escape, which are written out (\n, \t, \xNN) so that the
// line stays one line and the terminal is left as it was.
std::string one_line(const std::string& line) {
    std::string said;
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            said += "\\n";
        } else if (c == '\t') {
            said += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            said += escape;
        } else {
            said += c;
        }
    }
    return said;
}

// A usage error: its line, then where the usage is; exit code 2.
int refuse(const std::string& line) {
    std::fprintf(stderr, "kalvorin: %s\n%s\n", one_line(line).c_str(), usage_hint);
    return 2;
}

// The terminal in place of a window that could not be opened: the options
// are held to the terminal's reach as if --terminal had been given, and a
// refusal says why the terminal runs at all.
int run_terminal_for_window(const Options& options, const std::string& no_window) {
    if (const Error refused = refusal(options, terminal_front_end, "there"))
        return refuse(no_window + ", so the terminal runs, and " + refused.message());
    return options.study.study ? run_terminal_study(options) : run_terminal(options);
}

// Neither a window nor the terminal: both reasons on one line; exit code 1.
int run_nothing(const Options&, const std::string& no_window) {
    std::fprintf(stderr, "kalvorin: %s, and no terminal to run in (%s); --headless runs without either\n",
                 no_window.c_str(), why_no_terminal().c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kalvorin::emulated;
    using namespace kalvorin::front_ends;
    // An output whose reader has gone (a pipe into `head`) is an output that
    // cannot be written: the write fails and says so, instead of the process
    // dying silently.
    std::signal(SIGPIPE, SIG_IGN);
    // The same for a file-size limit (ulimit -f): the write that passes it
    // fails with "File too large", and the run takes back what it wrote.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const Result<Options> parsed = parse_options(arguments);
    if (!parsed) return refuse(parsed.error().message());
    const Options& options = *parsed;
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kalvorin %s\n", KALVORIN_VERSION);
        return 0;
    }
    if (options.completions) {
        std::fputs(completion_script(*options.completions).c_str(), stdout);
        return 0;
    }
    // A recording or a PNG is binary: a terminal would take its bytes for
    // text and escapes (as gzip, refused before anything runs).
    for (const auto& [option, name] :
         {std::pair{"--record", &options.record}, std::pair{"--view", &options.study.view}})
        if (*name && names_a_terminal(**name))
            return refuse(std::string(option) + " " + (**name == standard_output_name ? "-" : quote(**name)) +
                          " would write binary into a terminal: send it to a file or a pipe");
    if (options.headless && options.study.study) return run_headless_study(options);
    if (options.headless) return run_headless(options);
    if (options.terminal) return options.study.study ? run_terminal_study(options) : run_terminal(options);
    // With no display to open a window on, the terminal the program was
    // started from, if it was started from one.
    const bool terminal = terminal_available();
#if KALVORIN_HAVE_WINDOW
    const NoDisplayFallback fallback = terminal ? run_terminal_for_window : run_nothing;
    return options.study.study ? run_window_study(options, fallback) : run_window(options, fallback);
#else
    if (terminal) return run_terminal_for_window(options, "this build has no window");
    return run_nothing(options, "this build has no window");
#endif
}
