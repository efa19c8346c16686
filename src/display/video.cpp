#include "display/video.h"

#include "pc/pc.h"

namespace kalvorin {

void set_video_mode(std::uint8_t mode) { pc::bios_set_video_mode(mode); }

void wait_vertical_retrace() {
    // Let a retrace that is already running finish, then wait for the next
    // one to begin.
    while ((pc::port_in(input_status_1_port) & vertical_retrace_bit) != 0) {}
    while ((pc::port_in(input_status_1_port) & vertical_retrace_bit) == 0) {}
}

void load_glenz_palette() {
    for (std::uint8_t i = 0; i < 64; ++i) {
        pc::port_out(dac_write_index_port, i);
        pc::port_out(dac_data_port, i);  // red
        pc::port_out(dac_data_port, 0);  // green
        pc::port_out(dac_data_port, i);  // blue
    }
}

}  // namespace kalvorin
