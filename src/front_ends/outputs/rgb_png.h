// A picture of 32-bit screen colours (picture.h's Rgb32) as an 8-bit RGB PNG,
// as the study mode's views are written.
#pragma once

#include <cstdint>
#include <string>

#include "front_ends/outputs/result.h"
#include "front_ends/outputs/output_file.h"
#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

// Writes `width` x `height` pixels, row by row, into `out`, an output file
// (output_file.h) created for `path` and not yet committed: the caller
// commits it, or discards it when something else of the run fails.
Error write_rgb_png(OutputFile& out, const std::string& path, const Rgb32* pixels, int width, int height);

}  // namespace kalvorin::front_ends
