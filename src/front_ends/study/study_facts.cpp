#include "front_ends/study/study_facts.h"

#include "display/video.h"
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

}  // namespace kalvorin::front_ends
