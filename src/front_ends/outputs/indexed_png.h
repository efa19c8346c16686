// A picture as an 8-bit indexed PNG with a 256-entry palette, as the frame
// dumps and the window's screenshots are written.
#pragma once

#include <cstdint>
#include <string>

#include "front_ends/outputs/result.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

// Writes `width` x `height` colour indices, row by row, as an output file
// (output_file.h) named `path`; each 6-bit DAC value v of the palette is
// written as round(v * 255 / 63).
Error write_indexed_png(const std::string& path, const std::uint8_t* pixels, int width, int height,
                        const emulated::Palette& palette);

}  // namespace kalvorin::front_ends
