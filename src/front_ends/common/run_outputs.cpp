#include "front_ends/common/run_outputs.h"

#include <cstdio>
#include <cstdlib>

namespace kalvorin::front_ends {

void RunEnding::leave(int code) { std::exit(code); }

Error RunOutputs::open(const Options& options) {
    return outputs_.open(options.dump_frames, options.dump_text, options.record);
}

void RunOutputs::text_screen_waits(const Machine& m) {
    if (!outputs_.active()) return;
    if (const Error error = outputs_.text_screen(m)) fail(error.message());
}

void RunOutputs::frame_written(std::uint64_t index, std::int64_t time, const Machine& m) {
    if (!outputs_.active()) return;
    if (const Error error = outputs_.frame(index, time, m.display_memory.data(), m.dac)) fail(error.message());
}

void RunOutputs::end(int code) {
    std::fflush(stdout);
    if (const Error error = outputs_.finish()) fail(error.message());
    ending_.put_back();
    if (stats_) ending_.print_stats();
    ending_.leave(code);
    std::abort();  // leave does not return
}

void RunOutputs::fail(const std::string& message) {
    outputs_.abort();
    ending_.put_back();
    std::fprintf(stderr, "kalvorin: %s\n", message.c_str());
    ending_.leave(1);
    std::abort();
}

}  // namespace kalvorin::front_ends
