// The sine the trigonometric table is built with: the x87's own FSIN, in
// place of a maths library. The table asks for angles within -pi/2..2pi, far
// inside FSIN's range; with the precision control at 53 bits (start.S) the
// table comes out as the host's (a test builds it this way and compares).
extern "C" double sin(double x) {
    asm("fsin" : "+t"(x));
    return x;
}
