// The back buffer and the whole-plane operations. The span operations are in
// span.cpp.
#include "display/surface.h"

#include <algorithm>

namespace kalvorin {

pc::FarPointer back_buffer;
Surface back_surface;

void allocate_back_buffer(pc::FarPointer& buffer, Surface& surface) {
    buffer = pc::heap_get(static_cast<std::uint16_t>(plane_bytes));
    surface = buffer.segment;
    clear_surface(0, surface);
}

void release_back_buffer(pc::FarPointer buffer) {
    pc::heap_free(buffer, static_cast<std::uint16_t>(plane_bytes));
}

void clear_surface(std::uint8_t colour, Surface target) {
    // One block store over the whole plane.
    std::fill_n(pc::plane_at(target), plane_bytes, colour);
}

void present_surface(Surface source, Surface target) {
    // One block move of the whole plane.
    const std::uint8_t* from = pc::plane_at(source);
    std::uint8_t* to = pc::plane_at(target);
    if (from != to) std::copy_n(from, plane_bytes, to);
    if (target == display_memory) pc::display_frame_written();
}

}  // namespace kalvorin
