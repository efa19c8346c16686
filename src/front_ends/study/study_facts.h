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

// How many of the faces `counted` names (counted[f] for face f, 1-6) lie
// over each pixel: the sum of their regions, and how many pixels have each
// count (0-6).
struct FaceCounts {
    std::vector<std::uint8_t> counts;  // 64,000, row after row
    long pixels[face_count + 1]{};
};
FaceCounts face_counts(const FaceRegions& regions, const bool (&counted)[face_count + 1]);

// For each face (1-6), whether its drawing step alone covers pixel (x, y) of
// frame n: draw_solid_face at its drawing position (a face turned away covers
// nothing) or draw_glenz_face, each on a plane of its own.
struct Coverage {
    bool covers[face_count + 1]{};
};
Coverage pixel_coverage(const Timeline& timeline, TimelinePosition n, int x, int y);

// The back-face test of each face (1-6) worked out on frame `facts`' screen
// points, as face_turn makes it in 16 bits: n = a - b with
// a = (x2 - x1) * (y1 - y3) and b = (y2 - y1) * (x1 - x3), over the face's
// first three corners in drawing order. Beside it, the same test on the
// exact corners: the model turned by the true sines and cosines of the
// frame's angles and projected without rounding, in double precision. Its
// sign is that of the exact face normal against the line of sight; where it
// differs from n's, the face is so near edge-on that the rounded screen
// corners decide.
struct FaceTurnTest {
    std::int16_t corners[3]{};                            // vertex numbers, in drawing order
    ScreenPoint points[3]{};                              // their screen points
    std::int16_t dx21 = 0, dy13 = 0, dy21 = 0, dx13 = 0;  // x2 - x1, y1 - y3, y2 - y1, x1 - x3
    std::int16_t a = 0, b = 0, n = 0;                     // the two products and their difference
    double exact = 0;                                     // n on the exact corners, 0 within rounding
    bool seen() const { return n < 0; }
    bool edge_on() const { return (n < 0) != (exact < 0); }
};
struct TurnTests {
    FaceTurnTest faces[face_count + 1];
};
TurnTests turn_tests(const FrameFacts& facts);

}  // namespace kalvorin::front_ends
