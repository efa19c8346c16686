#pragma once

#include "platform/machine.h"

namespace kalvorin::platform {

// What a switch to mode 13h (and to mode 03h) loads into the DAC.
extern const Palette default_palette;

}  // namespace kalvorin::platform
