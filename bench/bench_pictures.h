// The program's own pictures for the front ends' benchmarks: eight frames of
// each part, spread over the cycle, as the display memory holds them, each
// with the DAC of its part.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/surface.h"
#include "front_ends/picture/picture.h"

namespace kalvorin::bench {

inline constexpr std::size_t picture_pixels = static_cast<std::size_t>(plane_bytes);
inline constexpr int sample_frames = 8;

using Plane = std::array<std::uint8_t, picture_pixels>;

struct PartPictures {
    std::vector<Plane> planes;
    front_ends::ColourLookup lookup{};
};

const PartPictures& solid_pictures();
const PartPictures& glenz_pictures();

// A second of each part as it runs: 70 frames one after another, from the
// part's start.
inline constexpr int run_frames = 70;
const PartPictures& solid_run();
const PartPictures& glenz_run();

}  // namespace kalvorin::bench
