#pragma once

#include "pc_emulated/machine.h"

namespace kalvorin::emulated {

// What a switch to mode 13h (and to mode 03h) loads into the DAC.
extern const Palette default_palette;

}  // namespace kalvorin::emulated
