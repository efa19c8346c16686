// The MP4 recording: making one frame's picture for each encoder (libswscale),
// and a whole recording of the cycle's frames, solid then glenz, 720 frames
// as the default run presents them, through the recording's thread into a
// file. The recording's time is the wall clock's: the encoder works on
// threads of its own (run under taskset -c 0,1 for the two-core figure;
// tools/measure/recording.sh times the executable itself).
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "demo/demo.h"
#include "display/surface.h"
#include "display/video.h"
#include "front_ends/video/video_picture.h"
#include "front_ends/video/video_recording.h"
#include "pc_emulated/machine.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin::bench {
namespace {

using emulated::machine;
using emulated::Palette;

struct Frame {
    std::vector<std::uint8_t> pixels;
    Palette palette;
};

// The cycle drawn solid, then glenz through its palette: the frames of the
// default run (0:Enter 360:Space 720:Space).
const std::vector<Frame>& run_frames() {
    static const std::vector<Frame> frames = [] {
        std::vector<Frame> out;
        start_machine();
        for (bool glenz : {false, true}) {
            if (glenz) load_glenz_palette();
            for (int n = 0; n < cycle_frames; ++n) {
                present_next_frame(glenz);
                out.push_back({std::vector<std::uint8_t>(machine.display_memory.begin(), machine.display_memory.end()),
                               machine.dac});
            }
        }
        return out;
    }();
    return frames;
}

void make_picture(benchmark::State& state, front_ends::VideoPictureKind kind) {
    const std::vector<Frame>& frames = run_frames();
    front_ends::VideoPictureMaker maker(kind);
    const front_ends::VideoPictureSize size = front_ends::video_picture_size(kind);
    const bool yuv = kind == front_ends::VideoPictureKind::enlarged_yuv420;
    const int row = yuv ? size.width : 3 * size.width, chroma_row = size.width / 2;
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(row) * size.height * 2 + 128);
    std::uint8_t* base = buffer.data() + (32 - reinterpret_cast<std::uintptr_t>(buffer.data()) % 32) % 32;
    front_ends::VideoPlanes planes;
    planes.data[0] = base;
    planes.row_bytes[0] = row;
    if (yuv) {
        planes.data[1] = base + row * size.height;
        planes.data[2] = planes.data[1] + chroma_row * size.height / 2;
        planes.row_bytes[1] = planes.row_bytes[2] = chroma_row;
    }
    std::size_t n = 0;
    for (auto _ : state) {
        const Frame& frame = frames[n++ % frames.size()];
        if (!maker.make(frame.pixels.data(), frame.palette, planes)) state.SkipWithError("the planes do not fit");
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}

void video_picture_share(benchmark::State& state) {
    make_picture(state, front_ends::VideoPictureKind::enlarged_yuv420);
}
KALVORIN_BENCHMARK(video_picture_share);

void video_picture_lossless(benchmark::State& state) { make_picture(state, front_ends::VideoPictureKind::rgb24); }
KALVORIN_BENCHMARK(video_picture_lossless);

// One iteration: the 720 frames recorded, from open to the renamed file.
void record(benchmark::State& state, front_ends::VideoQuality quality) {
    const std::vector<Frame>& frames = run_frames();
    const std::string path = "/tmp/kalvorin-bench-" + std::to_string(::getpid()) + ".mp4";
    for (auto _ : state) {
        front_ends::VideoRecording recording(quality);
        front_ends::Error error = recording.open(path, front_ends::WhenBehind::wait);
        for (std::size_t n = 0; n < frames.size() && !error; ++n)
            error = recording.frame(n, static_cast<std::int64_t>(n) * emulated::dots_per_refresh,
                                    frames[n].pixels.data(), frames[n].palette);
        if (!error) error = recording.finish();
        if (error) state.SkipWithError(error.message().c_str());
    }
    std::remove(path.c_str());
    count_calls(state, static_cast<std::int64_t>(run_frames().size()));
}

void video_recording_share(benchmark::State& state) { record(state, front_ends::VideoQuality::share); }
KALVORIN_BENCHMARK(video_recording_share)->UseRealTime()->Unit(benchmark::kMillisecond);

void video_recording_lossless(benchmark::State& state) { record(state, front_ends::VideoQuality::lossless); }
KALVORIN_BENCHMARK(video_recording_lossless)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvorin::bench
