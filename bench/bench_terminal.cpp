// The terminal's work for one frame: the 320x200 display memory encoded for
// the terminal, as pixels (sixel images by libsixel, a kitty image by
// libchafa or through tmux) and as block symbols (libchafa, 24-bit, 256 and
// 16 colours), in a terminal of 80x25 and of 200x60 cells of 10x20 pixels.
// The window's conversion of the same frames into 32-bit pixels, to hold
// them against, is window_convert_solid and window_convert_glenz
// (bench_window.cpp).
//
// The pictures are the program's own, each with the DAC of its part: eight
// frames of a part spread over its cycle (each far from the one before, so
// nearly all of it is written again), or, for the _run benchmarks, a second
// of it as it runs (70 frames one after another: what changes from a frame to
// the next, as at 70 Hz). libchafa runs its own worker threads as it does in
// the front end, so these are the times a frame takes, not the processor time.
#include <string>

#include "bench_pictures.h"
#include "bench_support.h"
#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::bench {
namespace {

constexpr front_ends::TerminalGeometry small_terminal{80, 25, 10, 20};
constexpr front_ends::TerminalGeometry large_terminal{200, 60, 10, 20};

void encode_frames(benchmark::State& state, front_ends::PictureStyle style,
                   const front_ends::TerminalGeometry& terminal, const PartPictures& part) {
    front_ends::PictureEncoder encoder(style, {"TERM=xterm-256color", "COLORTERM=truecolor"});
    std::string out;
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const Plane& plane : part.planes) {
            out.clear();
            encoder.encode(plane.data(), part.lookup.data(), terminal, out);
            bytes += out.size();
            benchmark::DoNotOptimize(out.data());
        }
    }
    count_calls(state, static_cast<std::int64_t>(part.planes.size()));
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(part.planes.size()),
                                                 benchmark::Counter::kAvgIterations);
}

front_ends::PictureStyle style_of(front_ends::PictureKind kind, front_ends::SymbolColours colours) {
    front_ends::PictureStyle style;
    style.kind = kind;
    style.colours = colours;
    return style;
}
const front_ends::PictureStyle sixel = style_of(front_ends::PictureKind::sixel, front_ends::SymbolColours::truecolour);
const front_ends::PictureStyle kitty = style_of(front_ends::PictureKind::kitty, front_ends::SymbolColours::truecolour);
const front_ends::PictureStyle truecolour =
    style_of(front_ends::PictureKind::symbols, front_ends::SymbolColours::truecolour);
const front_ends::PictureStyle colours_256 =
    style_of(front_ends::PictureKind::symbols, front_ends::SymbolColours::indexed_256);
const front_ends::PictureStyle colours_16 =
    style_of(front_ends::PictureKind::symbols, front_ends::SymbolColours::indexed_16);
front_ends::PictureStyle through_tmux() {
    front_ends::PictureStyle style = kitty;
    style.through_tmux = true;
    return style;
}

void terminal_sixel_80x25_solid(benchmark::State& s) { encode_frames(s, sixel, small_terminal, solid_pictures()); }
void terminal_sixel_80x25_glenz(benchmark::State& s) { encode_frames(s, sixel, small_terminal, glenz_pictures()); }
void terminal_sixel_200x60_glenz(benchmark::State& s) { encode_frames(s, sixel, large_terminal, glenz_pictures()); }
void terminal_kitty_80x25_glenz(benchmark::State& s) { encode_frames(s, kitty, small_terminal, glenz_pictures()); }
void terminal_kitty_200x60_glenz(benchmark::State& s) { encode_frames(s, kitty, large_terminal, glenz_pictures()); }
void terminal_symbols_80x25_glenz(benchmark::State& s) {
    encode_frames(s, truecolour, small_terminal, glenz_pictures());
}
void terminal_symbols_200x60_glenz(benchmark::State& s) {
    encode_frames(s, truecolour, large_terminal, glenz_pictures());
}
void terminal_symbols256_80x25_glenz(benchmark::State& s) {
    encode_frames(s, colours_256, small_terminal, glenz_pictures());
}
void terminal_symbols256_200x60_glenz(benchmark::State& s) {
    encode_frames(s, colours_256, large_terminal, glenz_pictures());
}
void terminal_symbols16_80x25_glenz(benchmark::State& s) {
    encode_frames(s, colours_16, small_terminal, glenz_pictures());
}
void terminal_symbols16_200x60_glenz(benchmark::State& s) {
    encode_frames(s, colours_16, large_terminal, glenz_pictures());
}
void terminal_sixel_200x60_glenz_run(benchmark::State& s) { encode_frames(s, sixel, large_terminal, glenz_run()); }
void terminal_sixel_200x60_solid_run(benchmark::State& s) { encode_frames(s, sixel, large_terminal, solid_run()); }
void terminal_symbols_200x60_glenz_run(benchmark::State& s) {
    encode_frames(s, truecolour, large_terminal, glenz_run());
}
void terminal_symbols_200x60_solid_run(benchmark::State& s) {
    encode_frames(s, truecolour, large_terminal, solid_run());
}
void terminal_symbols256_200x60_glenz_run(benchmark::State& s) {
    encode_frames(s, colours_256, large_terminal, glenz_run());
}
void terminal_symbols16_200x60_glenz_run(benchmark::State& s) {
    encode_frames(s, colours_16, large_terminal, glenz_run());
}
void terminal_symbols_80x25_glenz_run(benchmark::State& s) {
    encode_frames(s, truecolour, small_terminal, glenz_run());
}
void terminal_kitty_tmux_80x25_glenz_run(benchmark::State& s) {
    encode_frames(s, through_tmux(), small_terminal, glenz_run());
}
KALVORIN_BENCHMARK(terminal_sixel_80x25_solid)->UseRealTime();
KALVORIN_BENCHMARK(terminal_sixel_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_sixel_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_kitty_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_kitty_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols256_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols256_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols16_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols16_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_sixel_200x60_solid_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_sixel_200x60_glenz_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_80x25_glenz_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_200x60_solid_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_200x60_glenz_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols256_200x60_glenz_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols16_200x60_glenz_run)->UseRealTime();
KALVORIN_BENCHMARK(terminal_kitty_tmux_80x25_glenz_run)->UseRealTime();

}  // namespace
}  // namespace kalvorin::bench
