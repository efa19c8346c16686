// The back buffer and the whole-plane operations. The span operations are in
// span.cpp.
#include "display/surface.h"

namespace kalvorin {

pc::FarPointer back_buffer;
Surface back_surface;

void allocate_back_buffer(pc::FarPointer& buffer, Surface& surface) {
    buffer = pc::heap_get(static_cast<std::uint16_t>(plane_bytes));
    surface = buffer.segment;
    clear_surface(0, surface);
}

void release_back_buffer(pc::FarPointer buffer) { pc::heap_free(buffer, static_cast<std::uint16_t>(plane_bytes)); }

void clear_surface(std::uint8_t colour, Surface target) {
    // 32,000 stores of a 16-bit word that holds the colour in both bytes.
    const auto word = static_cast<std::uint16_t>(colour * 0x0101u);
    pc::block_store16(pc::plane_at(target), word, static_cast<std::uint16_t>(plane_bytes / 2));
}

void present_surface(Surface source, Surface target) {
    // 16,000 moves of 32 bits.
    pc::block_move32(pc::plane_at(target), pc::plane_at(source), static_cast<std::uint16_t>(plane_bytes / 4));
    if (target == display_memory) pc::display_frame_written();
}

}  // namespace kalvorin
