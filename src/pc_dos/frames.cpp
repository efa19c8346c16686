// Real hardware shows the display memory all the time: a frame written to it
// needs no word to anyone, and nothing counts frames.
#include "pc/pc.h"
#include "pc_dos/dos.h"

namespace kalvorin::dos {

void key_taken() {}
void status_read() {}
void report_frames() {}

}  // namespace kalvorin::dos

namespace kalvorin::pc {

void display_frame_written() {}

}  // namespace kalvorin::pc
