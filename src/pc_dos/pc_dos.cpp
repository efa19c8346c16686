// pc.h on a real PC under DOS: the BIOS video and keyboard services, the VGA
// ports, the text console in text memory, the heap from DOS, the planes and
// the run-time errors.
#include "pc/pc.h"
#include "pc_dos/dos.h"

namespace kalvorin::dos {

namespace {

// --- The text console --------------------------------------------------------------

struct Console {
    std::uint16_t segment;     // text memory: B800h, or B000h in monochrome mode 7
    std::uint16_t page_start;  // byte offset of the active page in it
    std::uint8_t page;
    std::uint8_t columns;
    std::uint8_t rows;
    std::uint8_t column;  // the cursor
    std::uint8_t row;
    std::uint8_t attribute;
};
Console console;

// Video mode and columns (AH=0Fh).
struct VideoState {
    std::uint8_t mode;
    std::uint8_t columns;
    std::uint8_t page;
};

VideoState video_state() {
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x0F00;
    int10(r);
    return {static_cast<std::uint8_t>(r.ax & 0x7F), static_cast<std::uint8_t>(r.ax >> 8),
            static_cast<std::uint8_t>(r.bx >> 8)};
}

bool is_text_mode(std::uint8_t mode) { return mode <= 0x03 || mode == 0x07; }

void set_mode(std::uint8_t mode) {
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = mode;
    int10(r);
}

std::uint16_t cell_offset(std::uint8_t column, std::uint8_t row) {
    return static_cast<std::uint16_t>(console.page_start + (row * console.columns + column) * 2);
}

// The BIOS cursor follows the console's, so that DOS writes on where the
// program stopped.
void move_hardware_cursor() {
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x0200;
    r.bx = static_cast<std::uint16_t>(console.page << 8);
    r.dx = static_cast<std::uint16_t>(console.row << 8 | console.column);
    int10(r);
}

std::uint16_t blank_cell() { return static_cast<std::uint16_t>(console.attribute << 8 | ' '); }

void scroll_up() {
    const int cells = console.columns * (console.rows - 1);
    for (int i = 0; i < cells; ++i) {
        const auto to = static_cast<std::uint16_t>(console.page_start + i * 2);
        poke16(console.segment, to, peek16(console.segment, static_cast<std::uint16_t>(to + console.columns * 2)));
    }
    for (std::uint8_t column = 0; column < console.columns; ++column) {
        poke16(console.segment, cell_offset(column, static_cast<std::uint8_t>(console.rows - 1)), blank_cell());
    }
}

void line_feed() {
    console.column = 0;
    if (++console.row == console.rows) {
        scroll_up();
        console.row = static_cast<std::uint8_t>(console.rows - 1);
    }
}

void put_text(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        poke16(console.segment, cell_offset(console.column, console.row),
               static_cast<std::uint16_t>(console.attribute << 8 | static_cast<std::uint8_t>(*p)));
        if (++console.column == console.columns) line_feed();
    }
    line_feed();
    move_hardware_cursor();
}

// --- Keyboard ----------------------------------------------------------------------------

std::uint8_t pending_scan_code;  // of an extended key whose 0 read_key has delivered

bool bios_key_waiting() {
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x0100;
    int16(r);
    return (r.flags & zero_flag) == 0;
}

std::uint16_t bios_read_key() {
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x0000;
    int16(r);
    return r.ax;
}

}  // namespace

extern "C" volatile std::uint8_t dos_break_flag;
extern "C" std::uint16_t dos_psp_segment;

namespace {

// The console's check of the break flag, after every read and write: the
// keyboard buffer is emptied, "^C" and a line break are written, exit 255.
void check_break() {
    if (dos_break_flag == 0) return;
    dos_break_flag = 0;
    while (bios_key_waiting()) bios_read_key();
    pending_scan_code = 0;
    put_text("^C");
    exit_program(255);
}

// --- Run-time errors --------------------------------------------------------------------------

char hex_digit(unsigned value) { return "0123456789ABCDEF"[value & 15u]; }

// "Runtime error NNN at SSSS:OOOO." and CR LF on standard output, exit NNN.
// The location is the call instruction of the program that stopped: its
// segment relative to the first segment of the image, and its offset.
[[noreturn]] void run_time_error(std::uint8_t code, std::uint16_t segment, std::uint16_t offset) {
    char report[] = "Runtime error 000 at 0000:0000.\r\n";
    report[14] = static_cast<char>('0' + code / 100);
    report[15] = static_cast<char>('0' + code / 10 % 10);
    report[16] = static_cast<char>('0' + code % 10);
    for (int i = 0; i < 4; ++i) {
        report[21 + i] = hex_digit(static_cast<unsigned>(segment >> (12 - 4 * i)));
        report[26 + i] = hex_digit(static_cast<unsigned>(offset >> (12 - 4 * i)));
    }
    write_stdout(report, sizeof report - 1);
    exit_program(code);
}

// The program calls the services with a near call of 32-bit operand size
// (66h E8h and a 32-bit displacement, 6 bytes): the call instruction begins
// 6 bytes before the return address the call leaves. The image begins at the
// segment after the PSP; the code segment is that segment.
constexpr std::uint32_t near_call_bytes = 6;

[[noreturn]] void stop_at_call(std::uint8_t code, const void* return_address) {
    const auto image_segment = static_cast<std::uint16_t>(dos_psp_segment + 0x10);
    const auto call = static_cast<std::uint16_t>(reinterpret_cast<std::uint32_t>(return_address) - near_call_bytes);
    run_time_error(code, static_cast<std::uint16_t>(our_segment() - image_segment), call);
}

// --- The heap ----------------------------------------------------------------------------------

std::uint16_t heap_segment;  // the block heap_get handed out, 0 when none
std::uint16_t heap_size;

}  // namespace

void init_console() {
    VideoState state = video_state();
    if (!is_text_mode(state.mode)) {
        set_mode(0x03);
        state = video_state();
    }
    console.segment = state.mode == 0x07 ? 0xB000 : 0xB800;
    console.page_start = peek16(0x40, 0x4E);
    console.page = state.page;
    console.columns = state.columns;
    // Rows less one as an EGA or VGA BIOS keeps them; 25 before those.
    const std::uint8_t last_row = peek8(0x40, 0x84);
    console.rows = last_row >= 24 && last_row < 60 ? static_cast<std::uint8_t>(last_row + 1) : 25;

    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x0300;
    r.bx = static_cast<std::uint16_t>(state.page << 8);
    int10(r);
    console.row = static_cast<std::uint8_t>(r.dx >> 8);
    console.column = static_cast<std::uint8_t>(r.dx);
    if (console.row >= console.rows) console.row = static_cast<std::uint8_t>(console.rows - 1);
    if (console.column >= console.columns) console.column = 0;
    console.attribute =
        static_cast<std::uint8_t>(peek8(console.segment, cell_offset(console.column, console.row) + 1u) & 0x7F);
}

}  // namespace kalvorin::dos

// --- The services the program calls --------------------------------------------------------------

namespace kalvorin::pc {

using namespace kalvorin::dos;

void bios_set_video_mode(std::uint8_t mode) { set_mode(mode); }

std::uint8_t port_in(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
    if (port == 0x3DA) status_read();
    return value;
}

void port_out(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "d"(port)); }

void console_clear() {
    for (std::uint8_t row = 0; row < console.rows; ++row) {
        for (std::uint8_t column = 0; column < console.columns; ++column) {
            poke16(console.segment, cell_offset(column, row), blank_cell());
        }
    }
    console.column = 0;
    console.row = 0;
    move_hardware_cursor();
}

void console_write_line(const char* text) {
    put_text(text);
    check_break();
}

bool key_pressed() { return pending_scan_code != 0 || bios_key_waiting(); }

std::uint8_t read_key() {
    std::uint8_t character;
    if (pending_scan_code != 0) {
        character = pending_scan_code;
        pending_scan_code = 0;
    } else {
        const std::uint16_t word = bios_read_key();
        character = static_cast<std::uint8_t>(word);
        if (character == 0) pending_scan_code = static_cast<std::uint8_t>(word >> 8);
    }
    key_taken();
    check_break();
    return character;
}

FarPointer heap_get(std::uint16_t size) {
    Registers r{};
    r.ds = r.es = our_segment();
    r.ax = 0x4800;
    r.bx = static_cast<std::uint16_t>((std::uint32_t{size} + 15u) / 16u);
    int21(r);
    if ((r.flags & carry_flag) != 0) stop_at_call(203, __builtin_return_address(0));
    heap_segment = r.ax;
    heap_size = size;
    return {r.ax, 0};
}

void heap_free(FarPointer block, std::uint16_t size) {
    if (block.offset != 0 || block.segment != heap_segment || heap_segment == 0 || size != heap_size) return;
    Registers r{};
    r.ds = our_segment();
    r.es = block.segment;
    r.ax = 0x4900;
    int21(r);
    heap_segment = 0;
    heap_size = 0;
}

std::uint8_t* plane_at(std::uint16_t segment) {
    if (segment != 0 && segment == heap_segment && heap_size >= 64000) return linear(segment);
    return linear(0xA000);
}

void division_by_zero() { stop_at_call(200, __builtin_return_address(0)); }

}  // namespace kalvorin::pc
