// The PNG files a run writes: the frames (frames_folder.h), the window's
// screenshots and the study mode's views. A picture is colour indices shown
// through a palette, written as an 8-bit indexed PNG with a palette of 256
// entries, or 32-bit screen colours (picture.h's Rgb32), written as an 8-bit
// RGB PNG. Each 6-bit DAC value v of a palette is written as
// round(v * 255 / 63), the value the screen shows (picture.h).
#pragma once

#include <cstdint>
#include <string>

#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/result.h"
#include "front_ends/picture/picture.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// A picture of `width` x `height` pixels, row after row. The pixels stay the
// caller's and must outlive the writing; the palette is copied.
class PngPicture {
public:
    static PngPicture indexed(const std::uint8_t* indices, int width, int height, const emulated::Palette& palette) {
        return PngPicture(indices, nullptr, palette, width, height);
    }
    static PngPicture rgb(const Rgb32* pixels, int width, int height) {
        return PngPicture(nullptr, pixels, emulated::Palette{}, width, height);
    }

    const std::uint8_t* indices() const { return indices_; }       // null for an RGB picture
    const Rgb32* rgb() const { return rgb_; }                      // null for an indexed picture
    const emulated::Palette& palette() const { return palette_; }  // an indexed picture's
    int width() const { return width_; }
    int height() const { return height_; }

private:
    PngPicture(const std::uint8_t* indices, const Rgb32* rgb, const emulated::Palette& palette, int width, int height)
        : indices_(indices), rgb_(rgb), palette_(palette), width_(width), height_(height) {}

    const std::uint8_t* indices_;
    const Rgb32* rgb_;
    emulated::Palette palette_;
    int width_, height_;
};

// Writes the picture into `file`, an output file created and not yet
// committed, and completes it (what can fail for want of room fails here):
// the caller commits it, or discards it when something else of the run
// fails. A file that fails is removed, and the error names the file as it
// was asked for.
Error write_png(OutputFile& file, const PngPicture& picture);

// Writes the picture as the output file `path`, put in place when complete.
Error write_png(const std::string& path, const PngPicture& picture);

}  // namespace kalvorin::front_ends
