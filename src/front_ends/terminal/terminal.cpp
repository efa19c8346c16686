// The terminal front end's run: the checks that the terminal can be used,
// then the session taken, the terminal asked what it can show, and the
// program run in it (terminal_front_end.h).
#include "front_ends/terminal/terminal.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "demo/demo.h"
#include "front_ends/run/run_stats.h"
#include "front_ends/terminal/terminal_front_end.h"
#include "front_ends/terminal/terminal_queries.h"
#include "front_ends/terminal/terminal_session.h"
#include "pc_emulated/machine.h"

#if KALVORIN_LEAK_CHECKER
// libchafa's worker threads (GLib's thread pool) keep what they allocated
// until the process ends; one still winding down at exit can leave a block
// that no pointer reaches any more. Those blocks are not the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libchafa.so\n"; }
#endif

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

bool standard_streams_are_terminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool term_can_place_characters(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool terminal_available() { return standard_streams_are_terminal() && term_can_place_characters(std::getenv("TERM")); }

std::string why_no_terminal() {
    if (::isatty(STDIN_FILENO) != 1) return "standard input is not a terminal";
    if (::isatty(STDOUT_FILENO) != 1) return "standard output is not a terminal";
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return "TERM is not set";
    if (!term_can_place_characters(term))
        return std::string("the terminal (TERM=") + term + ") cannot place characters";
    return "";
}

int run_terminal(const Options& options) {
    if (!standard_streams_are_terminal()) {
        std::fprintf(stderr,
                     "kalvorin: the terminal front end needs a terminal on standard input and output; "
                     "--headless runs without one\n");
        return 1;
    }
    const char* term = std::getenv("TERM");
    if (!term_can_place_characters(term)) {
        std::fprintf(stderr,
                     "kalvorin: the terminal (TERM=%s) cannot place characters on its screen; "
                     "--headless runs without one\n",
                     term == nullptr ? "" : term);
        return 1;
    }
    // The program's end leaves the process from inside the run, so the
    // session lives until then.
    TerminalSession session;
    // The front end is large (the screen it shows, the one it hands over),
    // so it is not kept on the stack.
    const auto front_end = std::make_unique<TerminalFrontEnd>(options, session);
    // The outputs are checked before the terminal is taken, so that a refusal
    // is said on the normal screen.
    if (const Error refused = front_end->open_outputs()) {
        std::fprintf(stderr, "kalvorin: %s\n", refused.message().c_str());
        return 1;
    }
    // What the terminal can show; standard output held back until the
    // terminal is put back.
    const TakenTerminal taken = take_terminal(session, options.terminal_mode);
    if (!taken.error.empty()) {
        std::fprintf(stderr, "kalvorin: %s\n", taken.error.c_str());
        return 1;
    }

    // Why the picture is not the kind asked for: on the normal screen, after the run.
    if (!taken.style.notice.empty()) std::printf("kalvorin: %s\n", taken.style.notice.c_str());

    power_on(*front_end, options.heap_bytes);
    front_end->start(taken.style, taken.environment, taken.geometry, taken.early_input);
    kalvorin::run_demo();
    front_end->end_program(0);
}

}  // namespace kalvorin::front_ends
