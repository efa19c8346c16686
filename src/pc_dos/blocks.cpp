// The library routines the compiler emits calls to in a freestanding build
// (memcpy, memmove, memset), and the processor's block operations of pc.h.
//
// Every string instruction here uses 32-bit addresses (ESI, EDI, ECX): the
// planes lie beyond 64 KiB from DS. In 16-bit code a plain REP MOVS would
// take SI, DI and CX.
#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

extern "C" {

// Whole double words first, then the bytes left: the compiler's calls are
// mostly for blocks of 16 and 32 bytes (the spans' blocks).
void* memcpy(void* to, const void* from, std::size_t count) {
    void* d = to;
    std::size_t words = count / 4;
    std::size_t bytes = count % 4;
    asm volatile("addr32 rep movsl\n\tmovl %3, %%ecx\n\taddr32 rep movsb"
                 : "+D"(d), "+S"(from), "+c"(words)
                 : "r"(bytes)
                 : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t count) {
    if (to <= from || static_cast<const char*>(from) + count <= static_cast<char*>(to)) return memcpy(to, from, count);
    // Overlapping with the target above the source: from the last byte down.
    void* d = static_cast<char*>(to) + count - 1;
    const void* s = static_cast<const char*>(from) + count - 1;
    asm volatile("std\n\taddr32 rep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(count) : : "memory");
    return to;
}

void* memset(void* to, int value, std::size_t count) {
    void* d = to;
    std::size_t words = count / 4;
    std::size_t bytes = count % 4;
    const std::uint32_t fill = static_cast<std::uint8_t>(value) * 0x01010101u;
    asm volatile("addr32 rep stosl\n\tmovl %3, %%ecx\n\taddr32 rep stosb"
                 : "+D"(d), "+c"(words)
                 : "a"(fill), "r"(bytes)
                 : "memory");
    return to;
}

}  // extern "C"

namespace kalvorin::pc {

// The measurement build (tools/dos/build.sh --byte-blocks) moves and stores
// bytes instead, to show what the word widths are worth.
#ifdef KALVORIN_DOS_BYTE_BLOCKS
void block_store16(std::uint8_t* to, std::uint16_t word, std::uint16_t count) {
    std::uint32_t n = std::uint32_t{count} * 2;
    asm volatile("addr32 rep stosb" : "+D"(to), "+c"(n) : "a"(word) : "memory");
}

void block_move32(std::uint8_t* to, const std::uint8_t* from, std::uint16_t count) {
    std::uint32_t n = std::uint32_t{count} * 4;
    asm volatile("addr32 rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
}
#else
void block_store16(std::uint8_t* to, std::uint16_t word, std::uint16_t count) {
    std::uint32_t n = count;
    asm volatile("addr32 rep stosw" : "+D"(to), "+c"(n) : "a"(word) : "memory");
}

void block_move32(std::uint8_t* to, const std::uint8_t* from, std::uint16_t count) {
    std::uint32_t n = count;
    asm volatile("addr32 rep movsl" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
}
#endif

}  // namespace kalvorin::pc
