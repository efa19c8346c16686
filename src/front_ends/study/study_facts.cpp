#include "front_ends/study/study_facts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/video.h"
#include "geometry/int16.h"
#include "geometry/project.h"
#include "pc/pc.h"
#include "scene/faces.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

std::bitset<256> glenz_ramp_entries() {
    // The DAC and its registers as they are, put back afterwards.
    const Palette dac = machine.dac;
    const std::uint8_t write_index = machine.dac_write_index, write_component = machine.dac_write_component;
    const std::uint32_t generation = machine.dac_generation;
    // Red 255 cannot come from a 6-bit write: an entry that holds it was not written.
    for (DacColour& colour : machine.dac) colour = {255, 255, 255};
    load_glenz_palette();
    std::bitset<256> written;
    for (std::size_t i = 0; i < machine.dac.size(); ++i) written[i] = machine.dac[i].red != 255;
    machine.dac = dac;
    machine.dac_write_index = write_index;
    machine.dac_write_component = write_component;
    machine.dac_generation = generation;
    return written;
}

std::bitset<256> colours_used(const FramePicture& picture) {
    bool seen[256] = {};
    for (std::uint8_t index : picture) seen[index] = true;
    std::bitset<256> used;
    for (std::size_t i = 0; i < 256; ++i) used[i] = seen[i];
    return used;
}

FaceRegions face_regions(const Timeline& timeline, TimelinePosition n) {
    const ProgramStateKeeper kept;
    FrameFacts facts;
    place_frame(timeline, n, facts);
    const std::uint8_t* plane = pc::plane_at(study_surface);
    FaceRegions regions;
    for (std::int16_t f = 1; f <= face_count; ++f) {
        // Added to 0s, a pixel the face covers holds its colour, never 0.
        clear_surface(0, study_surface);
        draw_glenz_face(f, study_surface);
        FaceRegion& region = regions.faces[f];
        region.resize(static_cast<std::size_t>(plane_bytes));
        std::uint8_t* const out = region.data();
        for (std::size_t i = 0; i < static_cast<std::size_t>(plane_bytes); ++i) out[i] = plane[i] != 0 ? 1 : 0;
    }
    return regions;
}

FaceCounts face_counts(const FaceRegions& regions, const bool (&counted)[face_count + 1]) {
    FaceCounts out;
    const std::size_t size = static_cast<std::size_t>(plane_bytes);
    out.counts.assign(size, 0);
    std::uint8_t* const counts = out.counts.data();
    for (int f = 1; f <= face_count; ++f) {
        if (!counted[f] || regions.faces[f].size() != size) continue;
        const std::uint8_t* const region = regions.faces[f].data();
        for (std::size_t i = 0; i < size; ++i) counts[i] = static_cast<std::uint8_t>(counts[i] + region[i]);
    }
    // Four tallies, each of every fourth pixel, so that an increment seldom
    // waits on the one before (most pixels have one count: 0).
    static_assert(plane_bytes % 4 == 0);
    long tallies[4][face_count + 1]{};
    for (std::size_t i = 0; i < size; i += 4)
        for (std::size_t j = 0; j < 4; ++j) ++tallies[j][std::min<int>(counts[i + j], face_count)];
    for (int k = 0; k <= face_count; ++k) out.pixels[k] = tallies[0][k] + tallies[1][k] + tallies[2][k] + tallies[3][k];
    return out;
}

Coverage pixel_coverage(const Timeline& timeline, TimelinePosition n, int x, int y) {
    const ProgramStateKeeper kept;
    FrameFacts facts;
    place_frame(timeline, n, facts);
    const std::uint8_t* plane = pc::plane_at(study_surface);
    const std::size_t at = static_cast<std::size_t>(y * plane_width + x);
    Coverage coverage;
    for (std::int16_t i = 1; i <= face_count; ++i) {
        // On a plane of 0s and on one of 255s: a face's step that covers the
        // pixel changes it on one of them at least, whatever its colour.
        bool changed = false;
        for (const std::uint8_t background : {std::uint8_t{0}, std::uint8_t{255}}) {
            clear_surface(background, study_surface);
            if (facts.part == Part::solid)
                draw_solid_face(i, study_surface);
            else
                draw_glenz_face(i, study_surface);
            changed = changed || plane[at] != background;
        }
        coverage.covers[facts.part == Part::solid ? facts.order[i] : i] = changed;
    }
    return coverage;
}

namespace {

struct ExactPoint {
    double x = 0, y = 0;
};

// A model corner turned as rotate_point turns it (about y, then x, then z)
// but by the true sines and cosines, then projected as project_x and
// project_y do, without rounding.
ExactPoint exact_corner(const FrameFacts& facts, int v) {
    const auto radians = [](int degrees) { return degrees * std::numbers::pi / 180; };
    const double sx = std::sin(radians(facts.angle_x)), cx = std::cos(radians(facts.angle_x));
    const double sy = std::sin(radians(facts.angle_y)), cy = std::cos(radians(facts.angle_y));
    const double sz = std::sin(radians(facts.angle_z)), cz = std::cos(radians(facts.angle_z));
    const Vertex& m = facts.model[v];
    const double x1 = cy * m.x + sy * m.z, y1 = m.y, z1 = -sy * m.x + cy * m.z;
    const double y2 = cx * y1 - sx * z1, z2 = sx * y1 + cx * z1;
    const double x3 = cz * x1 - sz * y2, y3 = sz * x1 + cz * y2;
    const double factor = viewer_distance / (viewer_distance + z2);
    return {x3 * factor + centre_column, y3 * factor + centre_row};
}

}  // namespace

TurnTests turn_tests(const FrameFacts& facts) {
    TurnTests tests;
    for (int f = 1; f <= face_count; ++f) {
        FaceTurnTest& t = tests.faces[f];
        const Face& face = facts.faces[f];
        t.corners[0] = face.corner1;
        t.corners[1] = face.corner2;
        t.corners[2] = face.corner3;
        for (int i = 0; i < 3; ++i) t.points[i] = facts.screen[t.corners[i]];
        const ScreenPoint p1 = t.points[0], p2 = t.points[1], p3 = t.points[2];
        t.dx21 = sub16(p2.x, p1.x);
        t.dy13 = sub16(p1.y, p3.y);
        t.dy21 = sub16(p2.y, p1.y);
        t.dx13 = sub16(p1.x, p3.x);
        t.a = mul16(t.dx21, t.dy13);
        t.b = mul16(t.dy21, t.dx13);
        t.n = sub16(t.a, t.b);
        const ExactPoint e1 = exact_corner(facts, t.corners[0]), e2 = exact_corner(facts, t.corners[1]),
                         e3 = exact_corner(facts, t.corners[2]);
        t.exact = (e2.x - e1.x) * (e1.y - e3.y) - (e2.y - e1.y) * (e1.x - e3.x);
        // A face exactly edge-on (frame 18's face 1 is one) comes out within
        // the doubles' rounding of 0: it is 0, turned away as n = 0 is.
        if (std::abs(t.exact) < 1e-6) t.exact = 0;
    }
    return tests;
}

}  // namespace kalvorin::front_ends
