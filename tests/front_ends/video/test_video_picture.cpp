// The pictures the encoders take: the share copy's 1280x800 4:2:0, where each
// pixel of the frame is a 4x4 block and each 2x2 block of colour samples lies
// inside one pixel; the lossless copy's RGB, the DAC's values as
// round(v * 255 / 63); and planes that do not fit refused untouched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "front_ends/video/video_picture.h"

namespace kalvorin::testing {
namespace {

using emulated::DacColour;
using emulated::Palette;
using front_ends::VideoPictureKind;
using front_ends::VideoPictureMaker;
using front_ends::VideoPlanes;

// A plane of `rows` rows of `row_bytes`, starting on a multiple of 32 bytes
// (plus `shift`), in a buffer with room around it, filled with `fill`.
struct Plane {
    Plane(int row_bytes_, int rows, std::size_t shift = 0, std::uint8_t fill = 0xA5)
        : row_bytes(row_bytes_), buffer(static_cast<std::size_t>(row_bytes_) * rows + 128, fill) {
        const auto address = reinterpret_cast<std::uintptr_t>(buffer.data());
        data = buffer.data() + (32 - address % 32) % 32 + shift;
    }
    std::uint8_t at(int x, int y) const { return data[y * row_bytes + x]; }
    int row_bytes;
    std::vector<std::uint8_t> buffer;
    std::uint8_t* data;
};

struct Yuv {
    Plane y{1280, 800}, cb{640, 400}, cr{640, 400};
    VideoPlanes planes() { return VideoPlanes{{y.data, cb.data, cr.data}, {1280, 640, 640}}; }
};

double eight_bits(int v) { return std::lround(v * 255.0 / 63.0); }

// BT.601 in limited range, from 8-bit R'G'B'.
struct Expected {
    double y, cb, cr;
};
Expected bt601(const DacColour& c) {
    const double r = eight_bits(c.red), g = eight_bits(c.green), b = eight_bits(c.blue);
    return {16 + 219 * (0.299 * r + 0.587 * g + 0.114 * b) / 255,
            128 + 224 * (-0.168736 * r - 0.331264 * g + 0.5 * b) / 255,
            128 + 224 * (0.5 * r - 0.418688 * g - 0.081312 * b) / 255};
}

// Every pixel different from its neighbours in colour and in brightness.
struct RandomFrame {
    explicit RandomFrame(unsigned seed) : pixels(64000) {
        std::mt19937 random(seed);
        for (DacColour& c : palette)
            c = {static_cast<std::uint8_t>(random() % 64), static_cast<std::uint8_t>(random() % 64),
                 static_cast<std::uint8_t>(random() % 64)};
        for (std::uint8_t& p : pixels) p = static_cast<std::uint8_t>(random() % 256);
    }
    std::vector<std::uint8_t> pixels;
    Palette palette{};
};

TEST(VideoPicture, EachPixelIsA4x4BlockAndItsColourSamplesItsOwn) {
    for (unsigned seed : {1u, 2u}) {
        const RandomFrame frame(seed);
        VideoPictureMaker maker(VideoPictureKind::enlarged_yuv420);
        ASSERT_TRUE(maker.ready());
        Yuv out;
        ASSERT_TRUE(maker.make(frame.pixels.data(), frame.palette, out.planes()));
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                const Expected e = bt601(frame.palette[frame.pixels[y * 320 + x]]);
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx) wrong += std::abs(out.y.at(4 * x + dx, 4 * y + dy) - e.y) > 1;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        wrong += std::abs(out.cb.at(2 * x + dx, 2 * y + dy) - e.cb) > 1;
                        wrong += std::abs(out.cr.at(2 * x + dx, 2 * y + dy) - e.cr) > 1;
                    }
            }
        EXPECT_EQ(wrong, 0) << "seed " << seed;
    }
}

// One red pixel on black, in the corners and inside at odd and even places:
// its 4x4 block and its 2x2 colour block change, not one sample beside them.
TEST(VideoPicture, ALonePixelStaysInsideItsBlocks) {
    const Expected black = bt601({0, 0, 0}), red = bt601({63, 0, 0});
    for (const auto& [px, py] : {std::pair{0, 0}, std::pair{319, 199}, std::pair{101, 57}, std::pair{160, 100}}) {
        std::vector<std::uint8_t> pixels(64000, 0);
        pixels[py * 320 + px] = 1;
        Palette palette{};
        palette[1] = {63, 0, 0};
        VideoPictureMaker maker(VideoPictureKind::enlarged_yuv420);
        Yuv out;
        ASSERT_TRUE(maker.make(pixels.data(), palette, out.planes()));
        int wrong = 0;
        for (int y = 0; y < 800; ++y)
            for (int x = 0; x < 1280; ++x) {
                const bool lit = x / 4 == px && y / 4 == py;
                wrong += std::abs(out.y.at(x, y) - (lit ? red : black).y) > 1;
            }
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                const bool lit = x / 2 == px && y / 2 == py;
                wrong += std::abs(out.cb.at(x, y) - (lit ? red : black).cb) > 1;
                wrong += std::abs(out.cr.at(x, y) - (lit ? red : black).cr) > 1;
            }
        EXPECT_EQ(wrong, 0) << "pixel (" << px << ", " << py << ")";
    }
}

// Every 6-bit value in every component, through all 256 colours.
TEST(VideoPicture, RgbIsTheDacsValuesExactly) {
    Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 64),
                                                static_cast<std::uint8_t>((i * 7) % 64),
                                                static_cast<std::uint8_t>(63 - i % 64)};
    std::vector<std::uint8_t> pixels(64000);
    for (int i = 0; i < 64000; ++i) pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 % 256);
    VideoPictureMaker maker(VideoPictureKind::rgb24);
    Plane rgb(960, 200);
    ASSERT_TRUE(maker.make(pixels.data(), palette, VideoPlanes{{rgb.data, nullptr, nullptr}, {960, 0, 0}}));
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const DacColour c = palette[pixels[static_cast<std::size_t>(y * 320 + x)]];
            wrong += rgb.at(3 * x, y) != eight_bits(c.red);
            wrong += rgb.at(3 * x + 1, y) != eight_bits(c.green);
            wrong += rgb.at(3 * x + 2, y) != eight_bits(c.blue);
        }
    EXPECT_EQ(wrong, 0);
}

TEST(VideoPicture, PlanesThatDoNotFitAreRefusedUntouched) {
    struct Case {
        const char* what;
        int row_bytes;      // of the luma plane
        std::size_t shift;  // from a 32-byte boundary
        bool chroma_missing;
    };
    const Case cases[] = {
        {"a row too short", 1248, 0, false},
        {"rows not a multiple of 32 bytes", 1300, 0, false},
        {"a plane off its alignment", 1280, 8, false},
        {"a colour plane missing", 1280, 0, true},
    };
    const RandomFrame frame(3);
    for (const Case& c : cases) {
        VideoPictureMaker maker(VideoPictureKind::enlarged_yuv420);
        Plane y(c.row_bytes, 800, c.shift), cb(640, 400), cr(640, 400);
        const std::vector<std::uint8_t> before = y.buffer;
        VideoPlanes planes{{y.data, c.chroma_missing ? nullptr : cb.data, cr.data}, {c.row_bytes, 640, 640}};
        EXPECT_FALSE(maker.make(frame.pixels.data(), frame.palette, planes)) << c.what;
        EXPECT_TRUE(y.buffer == before) << c.what;
    }
    VideoPictureMaker rgb(VideoPictureKind::rgb24);
    Plane short_rows(928, 200);
    EXPECT_FALSE(
        rgb.make(frame.pixels.data(), frame.palette, VideoPlanes{{short_rows.data, nullptr, nullptr}, {928, 0, 0}}));
    EXPECT_FALSE(rgb.make(nullptr, frame.palette, VideoPlanes{{short_rows.data, nullptr, nullptr}, {960, 0, 0}}));
}

}  // namespace
}  // namespace kalvorin::testing
