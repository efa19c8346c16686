#include "bench_pictures.h"

#include <cstring>

#include "bench_support.h"
#include "demo/demo.h"
#include "display/video.h"
#include "pc_emulated/machine.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin::bench {

// Eight frames of one part, evenly spread over the cycle, as present_surface
// leaves them in the display memory.
namespace {

PartPictures part_pictures(bool glenz, bool run) {
    start_machine();
    if (glenz) load_glenz_palette();
    PartPictures part;
    part.lookup = front_ends::build_colour_lookup(emulated::machine.dac);
    for (int frame = 0; frame < cycle_frames; ++frame) {
        present_next_frame(glenz);
        if (run ? frame < run_frames : frame % (cycle_frames / sample_frames) == 0) {
            Plane plane;
            std::memcpy(plane.data(), pc::plane_at(display_memory), plane.size());
            part.planes.push_back(plane);
        }
    }
    // The next benchmark starts from the default palette again.
    set_video_mode(mode_graphics_320x200);
    return part;
}

}  // namespace

const PartPictures& solid_pictures() {
    static const PartPictures part = part_pictures(false, false);
    return part;
}

const PartPictures& glenz_pictures() {
    static const PartPictures part = part_pictures(true, false);
    return part;
}

const PartPictures& solid_run() {
    static const PartPictures part = part_pictures(false, true);
    return part;
}

const PartPictures& glenz_run() {
    static const PartPictures part = part_pictures(true, true);
    return part;
}

}  // namespace kalvorin::bench
