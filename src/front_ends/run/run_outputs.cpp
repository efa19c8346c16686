#include "front_ends/run/run_outputs.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "front_ends/outputs/gif_recording.h"
#include "front_ends/video/video_recording.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

void RunEnding::leave(int code) { std::exit(code); }

Error RunOutputs::open(const Options& options, WhenBehind when_behind) {
    OutputsAsked asked;
    asked.dump_frames = options.dump_frames;
    asked.dump_text = options.dump_text;
    asked.record = options.record;
    asked.when_behind = when_behind;
    // --record writes a GIF to a .gif name, an MP4 to an .mp4 one, and to a
    // name without an extension what --format says (by default the MP4).
    if (options.record) {
        if (record_format_of(*options.record, options.record_format) == RecordFormat::mp4)
            asked.recording =
                std::make_unique<VideoRecording>(options.lossless ? VideoQuality::lossless : VideoQuality::share);
        else
            asked.recording = std::make_unique<GifRecording>();
    }
    return outputs_.open(std::move(asked));
}

void RunOutputs::text_screen_waits(const emulated::Machine& m) {
    if (!outputs_.active()) return;
    if (const Error error = outputs_.text_screen(m)) fail(error.message());
}

void RunOutputs::frame_written(std::uint64_t index, std::int64_t time, const emulated::Machine& m) {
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
