// The terminal colours a frame's DAC colours take as block symbols in 256
// and 16 colours.
//
// A nearest-colour match loses the picture there: the glenz ramp's dark
// magentas are nearer the 256-colour palette's greys than its darkest magenta
// (95,0,95), and in 16 colours the whole ramp is one magenta while the solid
// part's dark grey (8,8,8 in the DAC) is black, the background. So each frame's
// colours are mapped together: every colour in use gets a terminal colour of
// its own (a colour that is not black never becomes the background's black),
// of its hue (a colour of the DAC's with a hue keeps it; a grey stays grey),
// in the order of their lightness, as near as those rules allow. In 16
// colours the shade symbols (light, medium and dark shade) of one colour over
// another give the levels between two colours.
#pragma once

#include <array>
#include <cstdint>

#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

// What a cell of one colour shows: the background colour alone (shade 0), or
// a shade symbol (1 light, 2 medium, 3 dark) in `foreground` over it. Colours
// are terminal indices (0-255), or 0xRRGGBB in 24-bit colour.
struct CellLook {
    std::uint32_t foreground = 0, background = 0;
    int shade = 0;
    std::uint32_t rgb = 0;  // what it shows, the shade's colours mixed: 0xRRGGBB
    bool operator==(const CellLook&) const = default;
};

// The colour a terminal shows for index 0-255 (the 16 colours as the VGA's
// text palette, which the Linux console has; 16-231 the 6x6x6 cube; 232-255
// the greys), as 0xRRGGBB.
std::uint32_t terminal_colour_rgb(int index);

// The looks of the DAC colours `used` marks, through `colours` (0xFFRRGGBB):
// a terminal colour each as said above, in 24-bit colour the colour itself.
// Colours not in use are left as they were. False when they cannot each have
// one of their hue (they then have the nearest that is free, or the nearest).
bool map_colours(SymbolColours colours, const std::uint32_t* dac_colours, const std::array<bool, 256>& used,
                 std::array<CellLook, 256>& looks);

}  // namespace kalvorin::front_ends
