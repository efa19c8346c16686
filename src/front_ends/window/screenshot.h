// Alt+S: what the window shows, as the frame dumps are written (an 8-bit
// indexed PNG), in the first free kalvorin-NNNN.png of the current folder.
#pragma once

#include "front_ends/run/screen_tracker.h"

namespace kalvorin::front_ends {

// Writes the screen as it was last looked at, and says on standard error
// which file it wrote, or why it wrote none. Never ends the program.
void take_screenshot(const ScreenTracker& shown);

}  // namespace kalvorin::front_ends
