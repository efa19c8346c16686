// PROBE.EXE, the DOS test's witness: run before and after KALVORIN.EXE, it
// writes on standard output what the program must leave behind:
//
//   mode MM                  the video mode (interrupt 10h AH=0Fh), hex
//   vector 1B SSSS:OOOO      the Ctrl-Break vectors, from the vector table
//   vector 23 SSSS:OOOO
//   keys N                   the key words waiting in the BIOS keyboard
//                            buffer (40h:1Ah-1Ch), decimal
//   then the 25 rows of 80 characters of the text memory at B800h, each
//   followed by CR LF.
//
// That it runs at all after KALVORIN.EXE shows that DOS still works; it
// loads where KALVORIN.EXE was, so a vector left pointing there would now
// point into PROBE.EXE.
//
// PROBE /K instead installs the Ctrl+Pause key of src/pc_dos/break_key.S (as
// BREAKKEY.COM does) and stays resident; PROBE /K /T installs it with keys
// typed ahead after the break (type_ahead.S).
#include "pc_dos/dos.h"

// A far address as a far jump reads it from memory: offset, then segment.
struct FarAddress {
    std::uint16_t offset;
    std::uint16_t segment;
};

extern "C" {
void break_key_handler();
void break_key_type_ahead();
extern FarAddress break_key_previous;
extern std::uint16_t break_key_after_break;  // a near address, or 0
extern char __program_paragraphs[];          // from the linker script
extern std::uint16_t dos_psp_segment;
}

namespace {

using namespace kalvorin::dos;

char line[96];
int length;

void put(char c) { line[length++] = c; }

void put_hex(unsigned value, int digits) {
    for (int i = digits - 1; i >= 0; --i) put("0123456789ABCDEF"[(value >> (4 * i)) & 15u]);
}

void put_text(const char* text) {
    while (*text != '\0') put(*text++);
}

void end_line() {
    put('\r');
    put('\n');
    write_stdout(line, static_cast<std::uint16_t>(length));
    length = 0;
}

// The command tail in the PSP holds the switch /LETTER (in either case).
bool asked_for(char letter) {
    const std::uint8_t tail_length = peek8(dos_psp_segment, 0x80);
    for (std::uint16_t i = 0; i + 1 < tail_length; ++i) {
        const std::uint8_t c = peek8(dos_psp_segment, static_cast<std::uint16_t>(0x81 + i));
        const std::uint8_t next = peek8(dos_psp_segment, static_cast<std::uint16_t>(0x82 + i));
        if (c == '/' && (next == letter || next == letter + ('a' - 'A'))) return true;
    }
    return false;
}

void put_decimal(unsigned value) {
    if (value >= 10) put_decimal(value / 10);
    put(static_cast<char>('0' + value % 10));
}

[[noreturn]] void install_break_key() {
    const Vector previous = get_vector(0x15);
    break_key_previous = {previous.offset, previous.segment};
    break_key_after_break =
        asked_for('T') ? static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(&break_key_type_ahead)) : 0;
    set_vector(0x15, {our_segment(), static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(&break_key_handler))});
    put_text("Ctrl+Pause gives Ctrl-Break");
    end_line();
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x3100;
    r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(__program_paragraphs));
    int21(r);
    for (;;) {}
}

}  // namespace

extern "C" [[noreturn]] void dos_main() {
    if (asked_for('K')) install_break_key();
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x0F00;
    int10(r);
    put_text("mode ");
    put_hex(r.ax & 0x7Fu, 2);
    end_line();

    constexpr std::uint8_t vectors[] = {0x1B, 0x23};
    for (const std::uint8_t number : vectors) {
        put_text("vector ");
        put_hex(number, 2);
        put(' ');
        put_hex(peek16(0, static_cast<std::uint16_t>(number * 4 + 2)), 4);
        put(':');
        put_hex(peek16(0, static_cast<std::uint16_t>(number * 4)), 4);
        end_line();
    }

    // The buffer's words run from its head to its tail, each 2 bytes, within
    // the buffer's start and end (offsets in segment 40h).
    const unsigned head = peek16(0x40, 0x1A), tail = peek16(0x40, 0x1C);
    const unsigned start = peek16(0x40, 0x80), end = peek16(0x40, 0x82);
    const unsigned size = end - start;
    put_text("keys ");
    put_decimal(size == 0 ? 0 : (tail + size - head) % size / 2);
    end_line();

    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            const auto c = peek8(0xB800, static_cast<std::uint16_t>((row * 80 + column) * 2));
            put(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : ' ');
        }
        end_line();
    }
    exit_program(0);
}
