// Pictures as 8-bit RGB for the checkers of the front ends' runs
// (window_check, terminal_check): any PNG read as RGB, and written back.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kalvorin::test {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row

    // The pixel at (x, y) as 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        const std::uint8_t* p = &rgb[index(x, y)];
        return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    void set(int x, int y, std::uint32_t c) {
        std::uint8_t* p = &rgb[index(x, y)];
        p[0] = static_cast<std::uint8_t>(c >> 16);
        p[1] = static_cast<std::uint8_t>(c >> 8);
        p[2] = static_cast<std::uint8_t>(c);
    }

private:
    std::size_t index(int x, int y) const {
        return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    }
};

// Any PNG (grey, palette, RGB, with or without alpha) as 8-bit RGB; `who`
// names the checker in the message when the file cannot be read.
inline bool read_rgb_png(const std::string& path, RgbImage& image, const char* who) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", who, path.c_str(), png.message);
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "%s: cannot read %s: %s\n", who, path.c_str(), png.message);
        png_image_free(&png);
        return false;
    }
    return true;
}

// Frame `index` of a headless run's --dump-frames folder (DIR/frame-NNNNN.png),
// which must be 320x200: false, and a line from `who` where it cannot be read.
inline bool read_frame_png(const std::string& dir, int index, RgbImage& image, const char* who) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", index);
    return read_rgb_png(dir + name, image, who) && image.width == 320 && image.height == 200;
}

inline void write_rgb_png(const std::string& path, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    png_image_write_to_file(&png, path.c_str(), 0, image.rgb.data(), 0, nullptr);
}

}  // namespace kalvorin::test
