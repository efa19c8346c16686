// PNG files as the executable wrote them, read back by libpng for the tests
// that run it: the header, the palette and the rows as stored.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace kalvorin::testing {

struct PngFile {
    int width = 0, height = 0, colour_type = -1, bit_depth = 0;
    std::vector<png_color> palette;    // empty without a PLTE chunk
    std::vector<std::uint8_t> pixels;  // the rows as stored: a byte a pixel in an 8-bit palette image
};

// PATH's header and palette, and with `pixels` its rows; what cannot be read
// stays as above (a file that is not there: width and height 0).
inline PngFile read_png_file(const std::filesystem::path& path, bool pixels = true) {
    PngFile png;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return png;
    png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(reader);
    if (setjmp(png_jmpbuf(reader)) == 0) {
        png_init_io(reader, file);
        png_read_info(reader, info);
        png.width = static_cast<int>(png_get_image_width(reader, info));
        png.height = static_cast<int>(png_get_image_height(reader, info));
        png.colour_type = png_get_color_type(reader, info);
        png.bit_depth = png_get_bit_depth(reader, info);
        png_colorp colours = nullptr;
        int entries = 0;
        if (png_get_PLTE(reader, info, &colours, &entries) != 0) png.palette.assign(colours, colours + entries);
        if (pixels) {
            const std::size_t row_bytes = png_get_rowbytes(reader, info);
            png.pixels.resize(row_bytes * static_cast<std::size_t>(png.height));
            std::vector<png_bytep> rows(static_cast<std::size_t>(png.height));
            for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = png.pixels.data() + y * row_bytes;
            png_read_image(reader, rows.data());
        }
    }
    png_destroy_read_struct(&reader, &info, nullptr);
    std::fclose(file);
    return png;
}

}  // namespace kalvorin::testing
