// The window's own work per refresh, without SDL: the display memory turned
// into 32-bit pixels through the DAC, the text screen into pixels through the
// font, and the comparison that finds the rows that changed. Each against its
// floor, a memcpy of the bytes it writes.
//
// The pictures are the program's own: eight frames of each part, spread over
// the cycle, as the display memory holds them, each with the DAC of its part.
// A picture of random indices, no two neighbours alike on purpose, is the
// worst case. The text screen is the title.
#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_pictures.h"
#include "bench_support.h"
#include "demo/demo.h"
#include "display/surface.h"
#include "display/video.h"
#include "pc_emulated/machine.h"
#include "pc_emulated/vga_palette.h"
#include "front_ends/picture/picture.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin::bench {
namespace {

using front_ends::ColourLookup;
using front_ends::Rgb32;

constexpr std::size_t text_pixels = static_cast<std::size_t>(front_ends::text_width) * front_ends::text_height;

// Random indices in the default palette, each differing from its left neighbour.
const PartPictures& noise_pictures() {
    static const PartPictures part = [] {
        PartPictures noise;
        noise.lookup = front_ends::build_colour_lookup(emulated::default_palette);
        std::uint32_t state = 0x2545F491u;
        for (int n = 0; n < sample_frames; ++n) {
            Plane plane;
            std::uint8_t previous = 0;
            for (std::uint8_t& p : plane) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                auto value = static_cast<std::uint8_t>(state >> 24);
                if (value == previous) value = static_cast<std::uint8_t>(value + 1);
                p = previous = value;
            }
            noise.planes.push_back(plane);
        }
        return noise;
    }();
    return part;
}

// The floor: a memcpy of as many bytes as the conversion writes.
void memcpy_floor(benchmark::State& state, std::size_t bytes) {
    std::vector<std::uint8_t> from(bytes, 0x5A), to(bytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(from.data());
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}

void window_floor_memcpy_256000(benchmark::State& state) { memcpy_floor(state, picture_pixels * sizeof(Rgb32)); }
KALVORIN_BENCHMARK(window_floor_memcpy_256000);

// The whole 320x200 plane, as the window converts it when the palette changes
// or every row changed (every frame of the animation changes rows 2-196).
void convert_pictures(benchmark::State& state, const PartPictures& part) {
    std::vector<Rgb32> out(picture_pixels);
    for (auto _ : state) {
        for (const Plane& plane : part.planes) {
            front_ends::convert_graphics(plane.data(), part.lookup, out.data(), front_ends::graphics_width);
            benchmark::ClobberMemory();
        }
    }
    count_calls(state, static_cast<std::int64_t>(part.planes.size()));
}

void window_convert_solid(benchmark::State& state) { convert_pictures(state, solid_pictures()); }
KALVORIN_BENCHMARK(window_convert_solid);

void window_convert_glenz(benchmark::State& state) { convert_pictures(state, glenz_pictures()); }
KALVORIN_BENCHMARK(window_convert_glenz);

void window_convert_noise(benchmark::State& state) { convert_pictures(state, noise_pictures()); }
KALVORIN_BENCHMARK(window_convert_noise);

// The comparison that finds the band of rows to convert: one frame against
// the one before it (each sample against the previous sample).
void window_changed_rows(benchmark::State& state) {
    const std::vector<Plane>& planes = solid_pictures().planes;
    for (auto _ : state) {
        for (std::size_t i = 0; i < planes.size(); ++i) {
            const front_ends::RowBand band =
                front_ends::changed_rows(planes[(i + planes.size() - 1) % planes.size()].data(), planes[i].data());
            benchmark::DoNotOptimize(band);
        }
    }
    count_calls(state, static_cast<std::int64_t>(planes.size()));
}
KALVORIN_BENCHMARK(window_changed_rows);

// --- The text screen ----------------------------------------------------------------------

// The title screen's cells and cursor, as the program leaves them.
struct Title {
    std::array<emulated::TextCell, emulated::text_columns * emulated::text_rows> cells;
    int cursor_column;
    int cursor_row;
};

const Title& title() {
    static const Title shown = [] {
        start_machine();
        set_video_mode(mode_text_80x25);
        write_title();
        const Title t{emulated::machine.text, emulated::machine.cursor_column, emulated::machine.cursor_row};
        set_video_mode(mode_graphics_320x200);
        return t;
    }();
    return shown;
}

front_ends::TextView title_view(bool blink_on) {
    return front_ends::TextView{title().cells.data(), title().cursor_column, title().cursor_row, blink_on};
}

void window_floor_memcpy_1152000(benchmark::State& state) { memcpy_floor(state, text_pixels * sizeof(Rgb32)); }
KALVORIN_BENCHMARK(window_floor_memcpy_1152000);

// The whole title drawn with nothing drawn before: every different cell
// drawn once, then copied. (The colours alternate, so nothing drawn before
// can be reused.)
void window_text_first(benchmark::State& state) {
    auto screen = std::make_unique<front_ends::TextScreen>();
    emulated::Palette other = emulated::default_palette;
    std::reverse(other.begin(), other.begin() + 16);
    const front_ends::TextView view = title_view(true);
    bool default_colours = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen->update(view, default_colours ? emulated::default_palette : other));
        benchmark::ClobberMemory();
        default_colours = !default_colours;
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(window_text_first);

// The whole title redrawn with its cells already drawn once: after the
// textures were lost.
void window_text_whole(benchmark::State& state) {
    auto screen = std::make_unique<front_ends::TextScreen>();
    const front_ends::TextView view = title_view(true);
    for (auto _ : state) {
        screen->invalidate();
        benchmark::DoNotOptimize(screen->update(view, emulated::default_palette));
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(window_text_whole);

// The cursor's blink: the one cell under the cursor, every 16 refreshes.
void window_text_blink(benchmark::State& state) {
    auto screen = std::make_unique<front_ends::TextScreen>();
    screen->update(title_view(true), emulated::default_palette);
    bool on = false;
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen->update(title_view(on), emulated::default_palette));
        benchmark::ClobberMemory();
        on = !on;
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(window_text_blink);

// A refresh in which nothing changed: the cells are compared, nothing is drawn.
void window_text_unchanged(benchmark::State& state) {
    auto screen = std::make_unique<front_ends::TextScreen>();
    const front_ends::TextView view = title_view(true);
    screen->update(view, emulated::default_palette);
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen->update(view, emulated::default_palette));
        benchmark::ClobberMemory();
    }
    count_calls(state, 1);
}
KALVORIN_BENCHMARK(window_text_unchanged);

}  // namespace
}  // namespace kalvorin::bench
