#include "front_ends/outputs/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kalvorin::front_ends {

Error write_png(OutputFile& file, const PngPicture& picture) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width());
    image.height = static_cast<png_uint_32>(picture.height());
    const void* pixels = nullptr;
    png_int_32 row_stride = 0;  // 0: the rows follow each other
    std::uint8_t colours[256 * 3];
    const std::uint8_t* colour_map = nullptr;
    std::vector<std::uint8_t> rgb;
    if (picture.indices() != nullptr) {
        image.format = PNG_FORMAT_RGB_COLORMAP;
        image.colormap_entries = 256;
        const emulated::Palette& palette = picture.palette();
        for (std::size_t i = 0; i < 256; ++i) {
            colours[i * 3 + 0] = emulated::dac_to_8bit(palette[i].red);
            colours[i * 3 + 1] = emulated::dac_to_8bit(palette[i].green);
            colours[i * 3 + 2] = emulated::dac_to_8bit(palette[i].blue);
        }
        colour_map = colours;
        pixels = picture.indices();
        row_stride = picture.width();
    } else {
        image.format = PNG_FORMAT_RGB;
        rgb.resize(static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) * 3);
        const Rgb32* in = picture.rgb();
        for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
            rgb[i * 3 + 0] = static_cast<std::uint8_t>(in[i] >> 16);
            rgb[i * 3 + 1] = static_cast<std::uint8_t>(in[i] >> 8);
            rgb[i * 3 + 2] = static_cast<std::uint8_t>(in[i]);
        }
        pixels = rgb.data();
    }
    errno = 0;
    if (!png_image_write_to_stdio(&image, file.stream(), 0, pixels, row_stride, colour_map)) {
        // A failed write has the system's reason; anything else, libpng's.
        const bool write_failed = std::ferror(file.stream()) != 0 && errno != 0;
        Error error = cannot_write(file.name(), write_failed ? std::strerror(errno) : std::string(image.message));
        file.discard();
        png_image_free(&image);
        return error;
    }
    return file.complete();
}

Error write_png(const std::string& path, const PngPicture& picture) {
    OutputFile file;
    if (Error error = file.create(path)) return error;
    if (Error error = write_png(file, picture)) return error;
    return file.commit();
}

}  // namespace kalvorin::front_ends
