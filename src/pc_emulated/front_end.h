// What a front end of the emulated PC is: the one object that gives the
// machine its clock, its keys and its end, and shows its screen.
//
// The machine calls these from inside the program's own calls into pc.h, so
// a front end reacts exactly when the program looks at the hardware: when it
// polls the retrace bit (now, wait_until), looks at the keyboard (poll_input,
// no_key_waiting, await_key), has copied a frame (frame_written) or ends.
//
// What a front end may read of the machine (machine.h), between two of these
// calls or inside them: the video mode, the display memory, the DAC and its
// generation, the text cells and the cursor, frames_written, and whether the
// Pause key holds it (machine_held). What it may do to it: type_key,
// ctrl_break, press_pause and keystroke_ends_hold. Everything else is the
// program's.
//
// The smallest complete front end is src/front_ends/null; the front ends in
// src/front_ends get the real-time run, the screen's tracking, the key rules
// and the outputs from the front ends' shared folders (src/front_ends/run, outputs, ...).
#pragma once

#include <cstdint>

namespace kalvorin::emulated {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;

    // The emulated time now, in dots of the 25.175 MHz dot clock since
    // power-on. Never goes back.
    virtual std::int64_t now() = 0;

    // Lets time pass until at least `deadline` (dots): a virtual clock jumps,
    // a real one sleeps. Returns early only to let a signal be seen.
    virtual void wait_until(std::int64_t deadline) = 0;

    // The program looks at the keyboard (key_pressed or read_key): a chance to
    // take input (events, signals) before the buffer is examined.
    virtual void poll_input() {}

    // read_key found nothing waiting: deliver a key (type_key / ctrl_break)
    // or end the program. Called again until a key is there.
    virtual void await_key() = 0;

    // key_pressed found nothing waiting.
    virtual void no_key_waiting() {}

    // read_key is about to wait in text mode (the title screen is complete).
    virtual void text_screen_waits() {}

    // A whole frame has just reached the display memory.
    virtual void frame_written() {}

    // The program ends with this exit code. Must not return.
    [[noreturn]] virtual void end_program(int code) = 0;
};

// Ends the program through the machine's front end.
[[noreturn]] void end_program(int code);

}  // namespace kalvorin::emulated
