// The DOS program's own plumbing: the interrupt gates, memory outside the
// image, standard output, the Ctrl-Break vectors and the one way out.
#include "pc_dos/dos.h"

extern "C" {
void dos_int10(kalvorin::dos::Registers* r);
void dos_int16(kalvorin::dos::Registers* r);
void dos_int21(kalvorin::dos::Registers* r);
void dos_break_handler();
}

namespace kalvorin::dos {

void int10(Registers& r) { dos_int10(&r); }
void int16(Registers& r) { dos_int16(&r); }
void int21(Registers& r) { dos_int21(&r); }

std::uint16_t our_segment() {
    std::uint16_t segment;
    asm("movw %%ds, %0" : "=r"(segment));
    return segment;
}

std::uint8_t* linear(std::uint16_t segment, std::uint16_t offset) {
    // The sum is formed in 32 bits because segment * 16 does not fit in 16. With DS at 1000h,
    // linear(0xA000) gives A0000h - 10000h = 90000h, which DS's base turns back into A0000h.
    const std::uint32_t address = std::uint32_t{segment} * 16u + offset;
    const std::uint32_t base = std::uint32_t{our_segment()} * 16u;
    return reinterpret_cast<std::uint8_t*>(address - base);
}

std::uint16_t peek16(std::uint16_t segment, std::uint16_t offset) {
    std::uint16_t value;
    // The offset is widened to 32 bits so that any general register can serve as the base. FS
    // keeps the segment afterwards, so each access loads it anew.
    asm volatile("movw %1, %%fs\n\tmovw %%fs:(%2), %0"
                 : "=r"(value)
                 : "r"(segment), "r"(std::uint32_t{offset})
                 : "memory");
    return value;
}

std::uint8_t peek8(std::uint16_t segment, std::uint16_t offset) {
    return static_cast<std::uint8_t>(peek16(segment, offset));  // the low byte is the one at offset
}

void poke16(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
    asm volatile("movw %0, %%fs\n\tmovw %1, %%fs:(%2)"
                 :
                 : "r"(segment), "r"(value), "r"(std::uint32_t{offset})
                 : "memory");
}

namespace {

Registers with_our_segments() {
    Registers r{};
    r.ds = our_segment();
    r.es = r.ds;
    return r;
}

// The vectors the program replaced, with what they held before.
struct SavedVector {
    std::uint8_t number;
    Vector previous;
};
constexpr std::uint8_t break_vectors[] = {0x1B, 0x23};
// One slot per replaced vector, so install_break_handlers may run only once.
SavedVector saved[sizeof break_vectors];
std::uint8_t saved_count;

}  // namespace

Vector get_vector(std::uint8_t number) {
    Registers r = with_our_segments();
    r.ax = static_cast<std::uint16_t>(0x3500u | number);
    int21(r);
    // DOS returns the handler's address in ES:BX, which is why ES is read back here.
    return {r.es, r.bx};
}

void set_vector(std::uint8_t number, Vector vector) {
    Registers r = with_our_segments();
    r.ax = static_cast<std::uint16_t>(0x2500u | number);
    // DOS takes the new handler's address in DS:DX, so DS gives up the image's segment for this
    // call.
    r.ds = vector.segment;
    r.dx = vector.offset;
    int21(r);
}

void write_stdout(const char* text, std::uint16_t count) {
    Registers r = with_our_segments();
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = count;
    // DX holds only 16 bits and DS is the image's segment, so text must lie within the first 64
    // KiB from DS.
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(text));
    int21(r);
}

void install_break_handlers() {
    const Vector handler{our_segment(),
                         static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(&dos_break_handler))};
    for (const std::uint8_t number : break_vectors) {
        // The old vector is read before set_vector overwrites it; otherwise exit_program would put
        // back the program's own handler.
        saved[saved_count] = {number, get_vector(number)};
        ++saved_count;
        set_vector(number, handler);
    }
}

void exit_program(std::uint8_t code) {
    report_frames();
    // Put back in the reverse order of installing them.
    while (saved_count > 0) {
        // saved_count is one past the last entry, so it drops first: from 2, entry 1 (23h) is
        // restored, then entry 0 (1Bh).
        --saved_count;
        set_vector(saved[saved_count].number, saved[saved_count].previous);
    }
    Registers r = with_our_segments();
    r.ax = static_cast<std::uint16_t>(0x4C00u | code);
    int21(r);
    // Function 4Ch does not come back; the loop keeps the [[noreturn]] promise for the compiler.
    for (;;) {}
}

}  // namespace kalvorin::dos
