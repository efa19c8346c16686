// The terminal's work for one frame: the 320x200 display memory encoded for
// the terminal, as pixels (a sixel image by libsixel, a kitty image by
// libchafa) and as block symbols (libchafa, 24-bit and 256 colours), in a
// terminal of 80x25 and of 200x60 cells of 10x20 pixels. The window's
// conversion of the same frames into 32-bit pixels, to hold them against,
// is window_convert_solid and window_convert_glenz (bench_window.cpp).
//
// The pictures are the program's own: eight frames of each part, each with
// the DAC of its part. libchafa runs its own worker threads as it does in the
// front end, so these are the times a frame takes, not the processor time.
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
KALVORIN_BENCHMARK(terminal_sixel_80x25_solid)->UseRealTime();
KALVORIN_BENCHMARK(terminal_sixel_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_sixel_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_kitty_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_kitty_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols_200x60_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols256_80x25_glenz)->UseRealTime();
KALVORIN_BENCHMARK(terminal_symbols256_200x60_glenz)->UseRealTime();

}  // namespace
}  // namespace kalvorin::bench
