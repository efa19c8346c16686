// What the palette and pixel overlays show beyond a frame's geometry, found
// by running the program's own procedures: the entries the glenz ramp
// writes, the colours a picture uses, and which faces cover a pixel.
#pragma once

#include <bitset>
#include <cstdint>

#include "front_ends/study/frame_redraw.h"

#include "front_ends/study/overlay_marks.h"

namespace kalvorin::front_ends {

// The DAC entries load_glenz_palette writes, found by running it on the
// machine's DAC and putting the DAC back as it was.
std::bitset<256> glenz_ramp_entries();

// The colour indices a picture holds.
std::bitset<256> colours_used(const FramePicture& picture);

// The pixels each face's fill covers in frame n (faces 1-6), whether the
// face is seen or not: draw_glenz_face, which walks and spans a face as the
// solid fill does, adds it alone to a cleared plane.
struct FaceRegions {
    FaceRegion faces[face_count + 1];
};
FaceRegions face_regions(const Timeline& timeline, TimelinePosition n);

// For each face (1-6), whether its drawing step alone covers pixel (x, y) of
// frame n: draw_solid_face at its drawing position (a face turned away covers
// nothing) or draw_glenz_face, each on a plane of its own.
struct Coverage {
    bool covers[face_count + 1]{};
};
Coverage pixel_coverage(const Timeline& timeline, TimelinePosition n, int x, int y);

}  // namespace kalvorin::front_ends
