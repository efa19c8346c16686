#include "front_ends/outputs/indexed_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "front_ends/outputs/output_file.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

Error write_indexed_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
                        const Palette& palette) {
    OutputFile out;
    if (Error error = out.create(path)) return error;

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 256;
    std::uint8_t colours[256 * 3];
    for (int i = 0; i < 256; ++i) {
        colours[i * 3 + 0] = dac_to_8bit(palette[static_cast<std::size_t>(i)].red);
        colours[i * 3 + 1] = dac_to_8bit(palette[static_cast<std::size_t>(i)].green);
        colours[i * 3 + 2] = dac_to_8bit(palette[static_cast<std::size_t>(i)].blue);
    }
    errno = 0;
    if (!png_image_write_to_stdio(&image, out.stream(), 0, pixels, width, colours)) {
        // A failed write has the system's reason; anything else, libpng's.
        const bool write_failed = std::ferror(out.stream()) != 0 && errno != 0;
        Error error = cannot_write(path, write_failed ? std::strerror(errno) : std::string(image.message));
        out.discard();
        png_image_free(&image);
        return error;
    }
    return out.commit();
}

}  // namespace kalvorin::front_ends
