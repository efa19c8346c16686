// The window's own scaling against the picture a graphics processor draws
// from the same source, worked out here from first principles: the source
// enlarged by whole factors by repeating pixels, then sampled with linear
// filtering (texel centres at half-integers, edges clamped) in floating
// point, and each channel rounded to 8 bits. The picture is placed 4:3 and
// centred in a black window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "front_ends/picture/picture.h"
#include "front_ends/window/software_scale.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb32> pixels;
    Rgb32 at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
    }
};

// A source whose neighbours mostly differ: random colours, in runs of one to
// three pixels across and down, so that both the edges and the flat parts
// are there.
Image random_source(int w, int h, std::uint32_t seed) {
    std::mt19937 random(seed);
    Image image{w, h, std::vector<Rgb32>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb32& p = image.pixels[static_cast<std::size_t>(y * w + x)];
            if (x > 0 && random() % 3 == 0)
                p = image.at(x - 1, y);
            else if (y > 0 && random() % 3 == 0)
                p = image.at(x, y - 1);
            else
                p = 0xFF000000u | (random() & 0xFFFFFFu);
        }
    return image;
}

int channel(Rgb32 p, int c) { return static_cast<int>(p >> (8 * c) & 0xFFu); }

// The whole factor of the nearest-neighbour pass on one axis: the smallest
// that reaches `picture` pixels, unless the enlarged side would exceed the
// largest texture; then the largest that stays within it (at least 1).
int expected_prescale(int source, int picture, int max_texture) {
    int factor = 1;
    while (factor * source < picture) ++factor;
    while (factor > 1 && factor * source > max_texture) --factor;
    return factor;
}

// Where output pixel i of `output` samples an axis of `enlarged` pixels:
// at (i + 0.5) * enlarged / output - 0.5, between two neighbouring enlarged
// pixels (clamped at the edges), the second weighing `fraction`.
struct Sample {
    int first = 0, second = 0;
    double fraction = 0;
};
std::vector<Sample> samples(int enlarged, int output) {
    std::vector<Sample> axis;
    for (int i = 0; i < output; ++i) {
        const double at = (i + 0.5) * enlarged / output - 0.5;
        const int below = static_cast<int>(std::floor(at));
        axis.push_back({std::clamp(below, 0, enlarged - 1), std::clamp(below + 1, 0, enlarged - 1), at - below});
    }
    return axis;
}

// The window as a graphics processor draws it: the picture's place worked
// out afresh (as wide as the window or as tall, 4:3, centred), the source
// enlarged by whole factors (expected_prescale), then filtered to it: down
// to the picture's size, or up where the largest texture caps the factors.
Image expected_window(const Image& source, int window_w, int window_h, int max_texture = 16384) {
    const double aspect = 4.0 / 3.0;
    int w = window_w, h = static_cast<int>(std::lround(window_w / aspect));
    if (h > window_h) {
        h = window_h;
        w = static_cast<int>(std::lround(window_h * aspect));
    }
    const int x0 = (window_w - w) / 2, y0 = (window_h - h) / 2;
    const int px = expected_prescale(source.w, w, max_texture), py = expected_prescale(source.h, h, max_texture);
    // The enlarged source's pixel (x, y) is the source's (x / px, y / py).
    const auto enlarged = [&](int x, int y) { return source.at(x / px, y / py); };
    const std::vector<Sample> columns = samples(source.w * px, w), rows = samples(source.h * py, h);

    Image window{
        window_w, window_h,
        std::vector<Rgb32>(static_cast<std::size_t>(window_w) * static_cast<std::size_t>(window_h), 0xFF000000u)};
    for (int y = 0; y < h; ++y) {
        const Sample row = rows[static_cast<std::size_t>(y)];
        const double fy = row.fraction;
        for (int x = 0; x < w; ++x) {
            const Sample column = columns[static_cast<std::size_t>(x)];
            const double fx = column.fraction;
            const Rgb32 top_left = enlarged(column.first, row.first), top_right = enlarged(column.second, row.first);
            const Rgb32 bottom_left = enlarged(column.first, row.second);
            const Rgb32 bottom_right = enlarged(column.second, row.second);
            Rgb32 p = 0;
            for (int c = 0; c < 4; ++c) {
                const double value = (1 - fy) * ((1 - fx) * channel(top_left, c) + fx * channel(top_right, c)) +
                                     fy * ((1 - fx) * channel(bottom_left, c) + fx * channel(bottom_right, c));
                p |= static_cast<Rgb32>(std::lround(value)) << (8 * c);
            }
            window.pixels[static_cast<std::size_t>((y0 + y) * window_w + x0 + x)] = p;
        }
    }
    return window;
}

// The window as the software path draws it: black, and the scaler's output
// at the picture's place.
Image scaled_window(const Image& source, int window_w, int window_h, int max_texture = 16384) {
    const PictureLayout layout = layout_picture(window_w, window_h, source.w, source.h, false, false, max_texture);
    SoftwareScaler scaler;
    scaler.configure(source.w, source.h, layout);
    const PixelRect area = scaler.take_rows(source.pixels.data(), static_cast<std::size_t>(source.w), 0, source.h);
    EXPECT_EQ(area, (PixelRect{0, 0, layout.picture.w, layout.picture.h}));
    Image window{
        window_w, window_h,
        std::vector<Rgb32>(static_cast<std::size_t>(window_w) * static_cast<std::size_t>(window_h), 0xFF000000u)};
    scaler.write(area,
                 window.pixels.data() +
                     static_cast<std::size_t>(layout.picture.y) * static_cast<std::size_t>(window_w) +
                     static_cast<std::size_t>(layout.picture.x),
                 static_cast<std::size_t>(window_w));
    return window;
}

// The largest difference in any channel of any pixel, and where.
std::string largest_difference(const Image& a, const Image& b, int& largest) {
    largest = 0;
    std::string where;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            for (int c = 0; c < 4; ++c) {
                const int d = std::abs(channel(a.at(x, y), c) - channel(b.at(x, y), c));
                if (d > largest) {
                    largest = d;
                    where = "pixel " + std::to_string(x) + "," + std::to_string(y) + " channel " + std::to_string(c);
                }
            }
    return where;
}

struct Case {
    const char* what;
    int source_w, source_h, window_w, window_h;
};

TEST(SoftwareScale, GivesTheGraphicsProcessorsPictureWithinOneLevel) {
    const Case cases[] = {
        {"mode 13h, default window (3x across, 800 rows to 720)", 320, 200, 960, 720},
        {"mode 13h, --scale 1 (400 rows to 240)", 320, 200, 320, 240},
        {"mode 13h, full screen 1920x1080 (bars left and right)", 320, 200, 1920, 1080},
        {"mode 13h, a wide odd window", 320, 200, 1001, 603},
        {"mode 13h, a tall window (bars above and below)", 320, 200, 500, 777},
        {"mode 13h, smaller than the mode", 320, 200, 160, 100},
        {"text, default window (1440 to 960, 800 to 720)", 720, 400, 960, 720},
        {"text, --scale 1", 720, 400, 320, 240},
        {"text, full screen 1920x1080", 720, 400, 1920, 1080},
        {"text, 720x540 (1x across)", 720, 400, 720, 540},
        {"text, a tall odd window", 720, 400, 733, 1201},
    };
    std::uint32_t seed = 1;
    for (const Case& c : cases) {
        const Image source = random_source(c.source_w, c.source_h, seed++);
        int largest = 0;
        const std::string where = largest_difference(scaled_window(source, c.window_w, c.window_h),
                                                     expected_window(source, c.window_w, c.window_h), largest);
        EXPECT_LE(largest, 1) << c.what << ": " << where;
    }
}

// Where the largest texture is too small for the enlarged picture (a large
// display), the graphics processor enlarges by the largest whole factors
// within it and its linear filtering then enlarges the rest of the way: the
// window's own scaling gives that picture too.
TEST(SoftwareScale, FollowsTheGraphicsProcessorWhereTheLargestTextureCapsTheFactors) {
    struct CapCase {
        const char* what;
        int source_w, source_h, window_w, window_h, max_texture;
        int prescale_x, prescale_y;  // the factors within the largest texture
    };
    const CapCase cases[] = {
        // Picture 2880x2160: 4x6 would reach it; 2880 and 2400 exceed 2048.
        {"text, 3840x2160, textures up to 2048", 720, 400, 3840, 2160, 2048, 2, 5},
        // Picture 3840x2880 (a 5120x2880 display's full screen, without its
        // bars): 6x8 would reach it; 4320 exceeds 4096.
        {"text, 3840x2880, textures up to 4096", 720, 400, 3840, 2880, 4096, 5, 8},
        // Picture 2880x2160: 9x11 would reach it.
        {"mode 13h, 3840x2160, textures up to 1024", 320, 200, 3840, 2160, 1024, 3, 5},
    };
    std::uint32_t seed = 40;
    for (const CapCase& c : cases) {
        const PictureLayout layout =
            layout_picture(c.window_w, c.window_h, c.source_w, c.source_h, false, false, c.max_texture);
        EXPECT_EQ(layout.prescale_x, c.prescale_x) << c.what;
        EXPECT_EQ(layout.prescale_y, c.prescale_y) << c.what;
        EXPECT_TRUE(layout.smooth) << c.what;
        const Image source = random_source(c.source_w, c.source_h, seed++);
        int largest = 0;
        const std::string where =
            largest_difference(scaled_window(source, c.window_w, c.window_h, c.max_texture),
                               expected_window(source, c.window_w, c.window_h, c.max_texture), largest);
        EXPECT_LE(largest, 1) << c.what << ": " << where;
    }
}

// Only the part of the output that changed source pixels reach is redone,
// and redoing it gives the picture a whole redo gives.
TEST(SoftwareScale, RedoesThePartThatChangedPixelsReach) {
    for (const Case& c :
         {Case{"mode 13h default", 320, 200, 960, 720}, Case{"mode 13h full screen", 320, 200, 1920, 1080},
          Case{"text default", 720, 400, 960, 720}}) {
        Image source = random_source(c.source_w, c.source_h, 7);
        const PictureLayout layout = layout_picture(c.window_w, c.window_h, c.source_w, c.source_h, false, false);
        const auto w = static_cast<std::size_t>(layout.picture.w);
        SoftwareScaler scaler;
        scaler.configure(c.source_w, c.source_h, layout);
        std::vector<Rgb32> out(w * static_cast<std::size_t>(layout.picture.h));
        scaler.write(scaler.take_rows(source.pixels.data(), static_cast<std::size_t>(c.source_w), 0, c.source_h),
                     out.data(), w);

        // Columns 100-139 of rows 50-59 change, then the last column of the
        // last row; outside the part returned the output must not.
        const Image changed = random_source(c.source_w, c.source_h, 8);
        std::vector<Rgb32> partial = out;
        for (const PixelRect rect : {PixelRect{100, 50, 40, 10}, PixelRect{c.source_w - 1, c.source_h - 1, 1, 1}}) {
            for (int y = rect.y; y < rect.y + rect.h; ++y)
                std::copy_n(changed.pixels.begin() + y * c.source_w + rect.x, rect.w,
                            source.pixels.begin() + y * c.source_w + rect.x);
            const PixelRect area = scaler.take(source.pixels.data(), static_cast<std::size_t>(c.source_w), rect);
            ASSERT_GT(area.w, 0) << c.what;
            scaler.write(area, partial.data() + static_cast<std::size_t>(area.y) * w + static_cast<std::size_t>(area.x),
                         w);
            // No wider than the output pixels that sample the changed ones and their neighbours.
            const double across = static_cast<double>(layout.picture.w) / c.source_w;
            const double down = static_cast<double>(layout.picture.h) / c.source_h;
            EXPECT_GE(area.x, static_cast<int>((rect.x - 1) * across) - 1) << c.what;
            EXPECT_LE(area.x + area.w, static_cast<int>((rect.x + rect.w + 1) * across) + 2) << c.what;
            EXPECT_GE(area.y, static_cast<int>((rect.y - 1) * down) - 1) << c.what;
            EXPECT_LE(area.y + area.h, static_cast<int>((rect.y + rect.h + 1) * down) + 2) << c.what;
        }

        SoftwareScaler whole;
        whole.configure(c.source_w, c.source_h, layout);
        std::vector<Rgb32> fresh(out.size());
        whole.write(whole.take_rows(source.pixels.data(), static_cast<std::size_t>(c.source_w), 0, c.source_h),
                    fresh.data(), w);
        EXPECT_EQ(partial, fresh) << c.what;
    }
}

// The processor's own kernels give what their portable forms give, for every
// length (the tails after the last block of four) and the extreme weights.
TEST(SoftwareScale, KernelsMatchTheirPortableForms) {
    std::mt19937 random(3);
    std::vector<Rgb32> a(70), b(70);
    for (Rgb32& p : a) p = random();
    for (Rgb32& p : b) p = random();
    for (const std::uint32_t weight : {1u, 255u, 256u, 32768u, 40000u, 65280u, 65535u}) {
        for (std::size_t count = 0; count <= a.size(); ++count) {
            std::vector<Rgb32> fast(count + 1, 0x12345678u), portable(count + 1, 0x12345678u);
            blend_rows(a.data(), b.data(), weight, fast.data(), count);
            blend_rows_portable(a.data(), b.data(), weight, portable.data(), count);
            ASSERT_EQ(fast, portable) << "weight " << weight << ", " << count << " pixels";
        }
    }
    // A row through every kind of tap, the last source pixel included.
    for (const int output : {1, 2, 3, 5, 7, 64, 67, 140}) {
        std::vector<ScaleTap> taps;
        for (int i = 0; i < output; ++i) {
            const int source = static_cast<int>(random() % a.size());
            const auto weight = source + 1 < static_cast<int>(a.size()) && random() % 2 ? 1 + random() % 65535 : 0u;
            taps.push_back(
                {i == output - 1 ? static_cast<int>(a.size()) - 1 : source, static_cast<std::uint32_t>(weight)});
        }
        const ColumnPlan plan = plan_columns(taps, static_cast<int>(a.size()));
        std::vector<Rgb32> fast(taps.size() + 1, 0x12345678u), portable(taps.size() + 1, 0x12345678u);
        scale_row(a.data(), plan, 0, taps.size(), fast.data());
        scale_row_portable(a.data(), plan, 0, taps.size(), portable.data());
        ASSERT_EQ(fast, portable) << output << " pixels";
        // A part of the row: only its pixels are written.
        std::vector<Rgb32> part(taps.size() + 1, 0x12345678u);
        const std::size_t from = taps.size() / 3, to = taps.size() - taps.size() / 4;
        scale_row(a.data(), plan, from, to, part.data());
        for (std::size_t i = 0; i < part.size(); ++i)
            ASSERT_EQ(part[i], i >= from && i < to ? fast[i] : 0x12345678u) << output << " pixels, part, " << i;
        for (std::size_t i = 0; i < taps.size(); ++i)
            if (taps[i].weight == 0) {
                ASSERT_EQ(fast[i], a[static_cast<std::size_t>(taps[i].source)]) << "copy " << i;
            }
    }
    // Equal pixels blend to themselves.
    std::vector<Rgb32> out(a.size());
    blend_rows(a.data(), a.data(), 12345, out.data(), a.size());
    EXPECT_EQ(out, a);
    for (int factor = 1; factor <= 6; ++factor) {
        for (std::size_t count = 0; count <= 13; ++count) {
            const auto n = count * static_cast<std::size_t>(factor);
            std::vector<Rgb32> fast(n + 1, 0x12345678u), portable(n + 1, 0x12345678u);
            replicate_row(a.data(), count, factor, fast.data());
            replicate_row_portable(a.data(), count, factor, portable.data());
            ASSERT_EQ(fast, portable) << "factor " << factor << ", " << count << " pixels";
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(fast[i], a[i / static_cast<std::size_t>(factor)]);
        }
    }
}

}  // namespace
}  // namespace kalvorin::front_ends
