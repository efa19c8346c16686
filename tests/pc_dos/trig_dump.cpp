// Prints the trigonometric table, one "degree sine cosine" line an entry.
//
// Built twice by the DOS test: for the host as the program runs there, and
// as KALVORIN.EXE computes it: 386 code with x87 arithmetic, the precision
// control at 53 bits as the DOS start-up sets it, and the sine from
// src/pc_dos/sin.cpp (FSIN) instead of the maths library
// (KALVORIN_X87_TABLE). The two outputs must be equal.
#include <cstdio>

#include "geometry/trig.h"

int main() {
#ifdef KALVORIN_X87_TABLE
    const unsigned short control = 0x027F;  // as start.S loads it
    asm volatile("fldcw %0" : : "m"(control));
#endif
    kalvorin::build_trig_table();
    for (int i = 0; i <= 360; ++i) {
        std::printf("%d %d %d\n", i, kalvorin::trig_table[i].sine, kalvorin::trig_table[i].cosine);
    }
    return 0;
}
