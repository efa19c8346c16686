#include "front_ends/outputs/rgb_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kalvorin::front_ends {

Error write_rgb_png(OutputFile& out, const std::string& path, const Rgb32* pixels, int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    for (std::size_t i = 0; i < rgb.size() / 3; ++i) {
        rgb[i * 3 + 0] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[i * 3 + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[i * 3 + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    errno = 0;
    if (!png_image_write_to_stdio(&image, out.stream(), 0, rgb.data(), 0, nullptr)) {
        // A failed write has the system's reason; anything else, libpng's.
        const bool write_failed = std::ferror(out.stream()) != 0 && errno != 0;
        Error error = cannot_write(path, write_failed ? std::strerror(errno) : std::string(image.message));
        out.discard();
        png_image_free(&image);
        return error;
    }
    return out.complete();
}

}  // namespace kalvorin::front_ends
