// The one PNG writer: an indexed picture as an 8-bit palette image with the
// 256 colours of its palette, each 6-bit value v as round(v * 255 / 63), and
// its indices as they are; 32-bit screen colours as 8-bit RGB; a picture
// written into an output file waits for the caller's commit; and one that
// cannot be written says why and leaves nothing.
#include <gtest/gtest.h>
#include <png.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/png_writer.h"
#include "support/png_file.h"
#include "support/small_disk.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using front_ends::Error;
using front_ends::OutputFile;
using front_ends::PngPicture;
using front_ends::write_png;

class PngWriter : public SmallDiskTest {};

TEST_F(PngWriter, AnIndexedPictureKeepsItsIndicesAndItsPaletteInEightBits) {
    // Every 6-bit value, in red, green and blue by turns, each entry
    // different; the indices run through all 256 entries.
    emulated::Palette palette{};
    for (int i = 0; i < 256; ++i)
        palette[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i % 64),
                                                static_cast<std::uint8_t>((i * 7 + 3) % 64),
                                                static_cast<std::uint8_t>(63 - i % 64)};
    constexpr int width = 32, height = 8;
    std::vector<std::uint8_t> indices(width * height);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 5 % 256);

    const fs::path path = dir / "frame.png";
    ASSERT_EQ(write_png(path.string(), PngPicture::indexed(indices.data(), width, height, palette)).message(), "");
    const PngFile png = read_png_file(path);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_TRUE(png.pixels == indices);
    ASSERT_EQ(png.palette.size(), 256u);
    const auto eight_bits = [](int v) { return static_cast<int>(std::lround(v * 255.0 / 63.0)); };
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(png.palette[i].red, eight_bits(palette[i].red)) << "colour " << i;
        EXPECT_EQ(png.palette[i].green, eight_bits(palette[i].green)) << "colour " << i;
        EXPECT_EQ(png.palette[i].blue, eight_bits(palette[i].blue)) << "colour " << i;
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"frame.png"});
}

TEST_F(PngWriter, ScreenColoursAreEightBitRgbRowAfterRow) {
    constexpr int width = 5, height = 3;
    std::vector<front_ends::Rgb32> pixels(width * height);
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < width * height; ++i) {
        const std::uint8_t r = static_cast<std::uint8_t>(17 * i), g = static_cast<std::uint8_t>(255 - 9 * i),
                           b = static_cast<std::uint8_t>(i % 2 == 0 ? 0 : 200 + i);
        pixels[static_cast<std::size_t>(i)] = 0xFF000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b;
        expected.insert(expected.end(), {r, g, b});
    }
    const fs::path path = dir / "view.png";
    OutputFile file;
    ASSERT_FALSE(file.create(path.string()));
    ASSERT_EQ(write_png(file, PngPicture::rgb(pixels.data(), width, height)).message(), "");
    // Complete but not in place until the caller commits it.
    EXPECT_FALSE(fs::exists(path));
    ASSERT_EQ(file.commit().message(), "");
    const PngFile png = read_png_file(path);
    EXPECT_EQ(png.width, width);
    EXPECT_EQ(png.height, height);
    EXPECT_EQ(png.colour_type, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.bit_depth, 8);
    EXPECT_TRUE(png.palette.empty());
    EXPECT_TRUE(png.pixels == expected);
}

TEST_F(PngWriter, APictureThatCannotBeWrittenSaysWhyAndLeavesNothing) {
    // Indices that do not compress: more than the small disk holds.
    std::vector<std::uint8_t> noise(320 * 200);
    std::uint32_t seed = 1;
    for (std::uint8_t& index : noise) index = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const PngPicture picture = PngPicture::indexed(noise.data(), 320, 200, emulated::Palette{});
    const auto disk = small_disk("disk", "16k");
    ASSERT_TRUE(disk) << no_small_disk;
    const std::string old = (*disk / "old.png").string();
    std::ofstream(old) << "an older file";
    struct Case {
        std::string path, reason;
    };
    const Case cases[] = {
        {"/dev/full", std::strerror(ENOSPC)},  // written straight, and refused
        {(dir / "missing" / "frame.png").string(), std::strerror(ENOENT)},
        {old, std::strerror(ENOSPC)},  // the disk fills up
    };
    for (const Case& c : cases) {
        const Error error = write_png(c.path, picture);
        ASSERT_TRUE(error) << c.path;
        EXPECT_EQ(error.message(), "cannot write '" + c.path + "': " + c.reason);
    }
    // The same into an output file of the caller's: it is removed.
    OutputFile file;
    ASSERT_FALSE(file.create(old));
    const Error error = write_png(file, picture);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.message(), "cannot write '" + old + "': " + std::strerror(ENOSPC));
    EXPECT_EQ(file.stream(), nullptr);
    EXPECT_EQ(names_in(*disk), std::vector<std::string>{"old.png"});
    EXPECT_EQ(read_file(old), "an older file");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"disk"});
}

}  // namespace
}  // namespace kalvorin::testing
