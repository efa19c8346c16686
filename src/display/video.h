// Display control: video modes, the vertical retrace and the glenz palette.
#pragma once

#include <cstdint>

namespace kalvorin {

// Video modes as the BIOS video service numbers them.
inline constexpr std::uint8_t mode_text_80x25 = 0x03;        // 80x25 colour text
inline constexpr std::uint8_t mode_graphics_320x200 = 0x13;  // 320x200, 256 colours

// VGA registers.
inline constexpr std::uint16_t input_status_1_port = 0x3DA;
inline constexpr std::uint8_t vertical_retrace_bit = 0x08;
inline constexpr std::uint16_t dac_write_index_port = 0x3C8;
inline constexpr std::uint16_t dac_data_port = 0x3C9;

// Switches the display to mode 13h or 03h through the video BIOS.
void set_video_mode(std::uint8_t mode);

// Returns at the start of the next vertical retrace (a call made during a
// retrace first lets it finish).
void wait_vertical_retrace();

// Loads colours 0-63 with the ramp from black to magenta: colour i is
// (red i, green 0, blue i).
void load_glenz_palette();

}  // namespace kalvorin
