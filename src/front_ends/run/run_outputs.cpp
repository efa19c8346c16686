#include "front_ends/run/run_outputs.h"

#include <cstdio>
#include <cstdlib>

namespace kalvorin::front_ends {

void RunEnding::leave(int code) { std::exit(code); }

Error RunOutputs::open(const Options& options) {
    // An MP4 --record is the video recording's; a GIF one the outputs'. The
    // video first: a missing encoder is told before any output is made.
    const bool video = options.record && record_format_of(*options.record) == RecordFormat::mp4;
    if (video) {
        // A virtual clock may wait for the encoder; real time never does.
        const WhenBehind when_behind =
            chosen_front_end(options) == headless_front_end ? WhenBehind::wait : WhenBehind::grow;
        if (std::string error = video_.open(
                *options.record, options.lossless ? VideoQuality::lossless : VideoQuality::share, when_behind);
            !error.empty())
            return Error(error);
    }
    Error error = outputs_.open(options.dump_frames, options.dump_text, video ? std::nullopt : options.record);
    if (error) video_.abort();
    return error;
}

void RunOutputs::text_screen_waits(const Machine& m) {
    if (!outputs_.active()) return;
    if (const Error error = outputs_.text_screen(m)) fail(error.message());
}

void RunOutputs::frame_written(std::uint64_t index, std::int64_t time, const Machine& m) {
    if (!active()) return;
    if (const Error error = outputs_.frame(index, time, m.display_memory.data(), m.dac)) fail(error.message());
    if (const std::string error = video_.frame(time, m.display_memory.data(), m.dac); !error.empty()) fail(error);
}

void RunOutputs::end(int code) {
    std::fflush(stdout);
    // The video first: its encoder's last frames and the file's index are
    // what is most likely to want room, and the outputs then take theirs.
    if (const std::string error = video_.finish(); !error.empty()) fail(error);
    if (const Error error = outputs_.finish()) fail(error.message());
    ending_.put_back();
    if (stats_) ending_.print_stats();
    ending_.leave(code);
    std::abort();  // leave does not return
}

void RunOutputs::fail(const std::string& message) {
    outputs_.abort();
    video_.abort();
    ending_.put_back();
    std::fprintf(stderr, "kalvorin: %s\n", message.c_str());
    ending_.leave(1);
    std::abort();
}

}  // namespace kalvorin::front_ends
