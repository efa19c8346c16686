// Entry point: reads the command line and hands the run to a front end.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "front_ends/headless/headless.h"
#include "front_ends/common/options.h"
#if KALVORIN_HAVE_WINDOW
#include "front_ends/window/window.h"
#endif

int main(int argc, char** argv) {
    using namespace kalvorin::host;
    // An output whose reader has gone (a pipe into `head`) is an output that
    // cannot be written: the write fails and says so, instead of the process
    // dying silently.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const ParsedOptions parsed = parse_options(arguments);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kalvorin: %s\n%s\n", parsed.error.c_str(), usage_hint);
        return 2;
    }
    const Options& options = parsed.options;
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("kalvorin %s\n", KALVORIN_VERSION);
        return 0;
    }
    if (options.headless) return run_headless(options);
#if KALVORIN_HAVE_WINDOW
    return run_window(options);
#else
    std::fprintf(stderr, "kalvorin: this build has no window; run it with --headless\n");
    return 1;
#endif
}
