// The window's own scaling (where SDL's software renderer draws), without
// SDL: a whole 320x200 or 720x400 picture of 32-bit pixels taken to the
// picture's size in the window, against its floor, a memcpy of the pixels it
// writes. Its cost does not depend on the picture (nothing in it looks at
// the pixels' values), so the source is random.
//
//   scale_*_default    mode 13h in the default window, 960x720 (3x across, 800 rows to 720)
//   scale_*_scale1     mode 13h at --scale 1, 320x240 (1x across, 400 rows to 240)
//   scale_*_full       mode 13h full screen on 1920x1080: 1440x1080 (1600 to 1440, 1200 to 1080)
//   scale_text_default the title in the default window (1440 to 960, 800 to 720)
//
// The kernels alone: a row of 960 pixels blended, in SSE2 and portable C++.
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "front_ends/picture/picture.h"
#include "front_ends/window/software_scale.h"

namespace kalvorin::bench {
namespace {

using front_ends::Rgb32;

std::vector<Rgb32> random_pixels(std::size_t count) {
    std::mt19937 random(11);
    std::vector<Rgb32> pixels(count);
    for (Rgb32& p : pixels) p = 0xFF000000u | (random() & 0xFFFFFFu);
    return pixels;
}

struct Size {
    int source_w, source_h, window_w, window_h;
};
constexpr Size graphics_default{320, 200, 960, 720};
constexpr Size graphics_scale1{320, 200, 320, 240};
constexpr Size graphics_full{320, 200, 1920, 1080};
constexpr Size text_default{720, 400, 960, 720};

front_ends::PictureLayout layout_of(const Size& size) {
    return front_ends::layout_picture(size.window_w, size.window_h, size.source_w, size.source_h, false, false);
}

std::size_t output_pixels(const Size& size) {
    const front_ends::PixelRect picture = layout_of(size).picture;
    return static_cast<std::size_t>(picture.w) * static_cast<std::size_t>(picture.h);
}

// The floor: a memcpy of the picture's pixels. The copy is 64 bytes off the
// source's place in its page: with both at the same place, the processor
// here (Zen 2) takes the string copy that the C library uses for some sizes
// for a dependence between them, and runs up to ten times slower.
void scale_floor(benchmark::State& state, const Size& size) {
    const std::size_t bytes = output_pixels(size) * sizeof(Rgb32);
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes + 64);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data() + 64, from.data(), bytes);
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}

// Every source row changed: all of them taken to the picture's width, and
// every output row written.
void scale_whole(benchmark::State& state, const Size& size) {
    const front_ends::PictureLayout layout = layout_of(size);
    const std::vector<Rgb32> source =
        random_pixels(static_cast<std::size_t>(size.source_w) * static_cast<std::size_t>(size.source_h));
    std::vector<Rgb32> out(output_pixels(size));
    front_ends::SoftwareScaler scaler;
    scaler.configure(size.source_w, size.source_h, layout);
    for (auto _ : state) {
        const front_ends::PixelRect area =
            scaler.take_rows(source.data(), static_cast<std::size_t>(size.source_w), 0, size.source_h);
        scaler.write(area, out.data(), static_cast<std::size_t>(layout.picture.w));
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}

void scale_floor_default(benchmark::State& state) { scale_floor(state, graphics_default); }
void scale_graphics_default(benchmark::State& state) { scale_whole(state, graphics_default); }
void scale_floor_scale1(benchmark::State& state) { scale_floor(state, graphics_scale1); }
void scale_graphics_scale1(benchmark::State& state) { scale_whole(state, graphics_scale1); }
void scale_floor_full(benchmark::State& state) { scale_floor(state, graphics_full); }
void scale_graphics_full(benchmark::State& state) { scale_whole(state, graphics_full); }
void scale_text_default(benchmark::State& state) { scale_whole(state, text_default); }
KALVORIN_BENCHMARK(scale_floor_default);
KALVORIN_BENCHMARK(scale_graphics_default);
KALVORIN_BENCHMARK(scale_text_default);
KALVORIN_BENCHMARK(scale_floor_scale1);
KALVORIN_BENCHMARK(scale_graphics_scale1);
KALVORIN_BENCHMARK(scale_floor_full);
KALVORIN_BENCHMARK(scale_graphics_full);

template <void (*blend)(const Rgb32*, const Rgb32*, std::uint32_t, Rgb32*, std::size_t)>
void scale_blend_row(benchmark::State& state) {
    constexpr std::size_t width = 960;
    const std::vector<Rgb32> a = random_pixels(width), b = random_pixels(width);
    std::vector<Rgb32> out(width);
    for (auto _ : state) {
        blend(a.data(), b.data(), 21845, out.data(), width);
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
void scale_blend_row_960(benchmark::State& state) { scale_blend_row<front_ends::blend_rows>(state); }
void scale_blend_row_960_portable(benchmark::State& state) { scale_blend_row<front_ends::blend_rows_portable>(state); }
KALVORIN_BENCHMARK(scale_blend_row_960);
KALVORIN_BENCHMARK(scale_blend_row_960_portable);

}  // namespace
}  // namespace kalvorin::bench
