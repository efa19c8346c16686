// The emulated PC behind pc.h.
#include "pc_emulated/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc_emulated/vga_palette.h"

namespace kalvorin::emulated {

// Its front_end pointer is null until power_on sets it, so power_on has to run before any service
// that calls the front end.
Machine machine;

// --- Retrace ------------------------------------------------------------------------

std::uint8_t input_status_at(std::int64_t t) {
    const std::int64_t line = (t % dots_per_refresh) / dots_per_line;
    std::uint8_t status = 0;
    if (line >= first_blank_line) status |= status_display_blank;
    if (line >= first_retrace_line && line < first_retrace_line + retrace_lines) status |= status_vertical_retrace;
    return status;
}

std::int64_t next_status_change(std::int64_t t) {
    const std::int64_t refresh_start = t - t % dots_per_refresh;
    const std::int64_t line = (t % dots_per_refresh) / dots_per_line;
    std::int64_t next_line;
    if (line < first_blank_line)
        next_line = first_blank_line;
    else if (line < first_retrace_line)
        next_line = first_retrace_line;
    else if (line < first_retrace_line + retrace_lines)
        next_line = first_retrace_line + retrace_lines;
    else
        next_line = lines_per_refresh;
    return refresh_start + next_line * dots_per_line;
}

// --- Power-on -------------------------------------------------------------------------

namespace {

void blank_text(std::uint8_t attribute) {
    for (auto& cell : machine.text) cell = TextCell{' ', attribute};
    machine.cursor_column = 0;
    machine.cursor_row = 0;
}

// Puts both DAC indices back to colour 0, red, and bumps the generation so that a front end
// notices the new palette.
void load_default_palette() {
    machine.dac = default_palette;
    machine.dac_write_index = 0;
    machine.dac_write_component = 0;
    machine.dac_read_index = 0;
    machine.dac_read_component = 0;
    ++machine.dac_generation;
}

// Does no range check: the column must be 0-79 and the row 0-24.
TextCell& cell_at(int column, int row) { return machine.text[static_cast<std::size_t>(row * text_columns + column)]; }

}  // namespace

void power_on(FrontEnd& front_end, std::uint32_t heap_bytes) {
    // Rebuilding the machine in place resets every field and keeps its address. It also frees the
    // heap blocks, so a heap plane obtained from plane_at earlier is no longer valid. The front
    // end is set afterwards, or the reset would wipe it.
    machine.~Machine();
    new (&machine) Machine{};
    machine.front_end = &front_end;

    // A text-mode machine with a blank screen.
    machine.video_mode = 0x03;
    blank_text(text_default_attribute);
    load_default_palette();

    // Conventional memory: the heap is the top `heap_bytes` below A000h,
    // starting on a paragraph.
    if (heap_bytes > max_heap_bytes) heap_bytes = max_heap_bytes;
    // Rounding the start up cuts the heap to whole paragraphs: 100 bytes asked for give a start of
    // 9FFA0h and 96 bytes free. The default 600 KB starts at segment 0A00h. The clamp above keeps
    // the unsigned subtraction from wrapping.
    const std::uint32_t heap_start = (0xA0000u - heap_bytes + 15u) & ~15u;
    machine.heap_free = 0xA0000u - heap_start;
    machine.heap_next_segment = static_cast<std::uint16_t>(heap_start >> 4);

    // The run-time library's console: text mode already, so it takes its
    // attribute from the cell under the cursor, blink bit cleared, and uses
    // the whole screen.
    machine.console_attribute =
        static_cast<std::uint8_t>(cell_at(machine.cursor_column, machine.cursor_row).attribute & 0x7F);
}

// --- Keyboard -------------------------------------------------------------------------

int keys_waiting() { return (machine.key_tail - machine.key_head + keyboard_buffer_slots) % keyboard_buffer_slots; }

// One slot stays empty so that head equal to tail can mean an empty buffer. With head 0 and tail
// 15, the next tail would be 0, so a sixteenth key is refused.
bool type_key(KeyWord key) {
    const int next = (machine.key_tail + 1) % keyboard_buffer_slots;
    if (next == machine.key_head) return false;  // full: the BIOS beeps and drops it
    machine.key_buffer[static_cast<std::size_t>(machine.key_tail)] = key;
    machine.key_tail = next;
    return true;
}

void ctrl_break() {
    machine.held = false;
    // Emptying the buffer first leaves room for the word 0000h even when it was full. That word
    // lets a read_key waiting in its await_key loop go on, and its check of the flag then ends the
    // program.
    machine.key_head = machine.key_tail = 0;
    type_key(0x0000);
    machine.break_flag = true;
}

void press_pause() { machine.held = true; }

// Clears the hold as it reports it, so one keystroke is swallowed and the next is delivered.
bool keystroke_ends_hold() {
    if (!machine.held) return false;
    machine.held = false;
    return true;
}

bool machine_held() { return machine.held; }

namespace {

void empty_key_buffer() {
    machine.key_head = machine.key_tail = 0;
    machine.pending_scan_code = 0;
}

// An extended key takes two reads, so its scan code counts as waiting even when the buffer is
// empty.
bool character_waiting() { return machine.pending_scan_code != 0 || keys_waiting() > 0; }

void scroll_up() {
    // Moves 24 rows up by one; source and target overlap, hence memmove. The bottom row is then
    // blanked in the console's attribute.
    std::memmove(&machine.text[0], &machine.text[text_columns],
                 sizeof(TextCell) * static_cast<std::size_t>(text_columns * (text_rows - 1)));
    for (int column = 0; column < text_columns; ++column)
        cell_at(column, text_rows - 1) = TextCell{' ', machine.console_attribute};
}

void line_feed() {
    machine.cursor_column = 0;
    // Scrolling holds the cursor on the last row, so cell_at gets a valid row on the next write.
    if (++machine.cursor_row == text_rows) {
        scroll_up();
        machine.cursor_row = text_rows - 1;
    }
}

// Bytes go into the cells as they are, control characters included. The line feed after the last
// column keeps the cursor on the screen, so a text of exactly 80 characters moves down two lines:
// once for the wrap, once for its end.
void put_text(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        cell_at(machine.cursor_column, machine.cursor_row) =
            TextCell{static_cast<std::uint8_t>(*p), machine.console_attribute};
        if (++machine.cursor_column == text_columns) line_feed();
    }
    line_feed();
}

// The console's check of the break flag, after every read and write: the
// buffer is emptied, "^C" and a line break are written and the program ends
// with exit code 255.
void check_break() {
    if (!machine.break_flag) return;
    machine.break_flag = false;
    // After a console write the word 0000h from ctrl_break may still be in the buffer; after a
    // read, a scan code may still be pending. Both go.
    empty_key_buffer();
    put_text("^C");
    end_program(255);
}

}  // namespace

void end_program(int code) {
    machine.front_end->end_program(code);
    std::abort();  // a front end never returns from end_program
}

// --- Run-time errors ---------------------------------------------------------------------

void run_time_error(int code, pc::FarPointer location) {
    std::printf("Runtime error %03d at %04X:%04X.\r\n", code % 1000, location.segment, location.offset);
    // Flushed now because end_program does not return, and an abort need not write out buffered
    // output.
    std::fflush(stdout);
    end_program(code);
}

std::vector<std::uint8_t> text_screen_dump() {
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>((text_columns + 1) * text_rows));
    for (int row = 0; row < text_rows; ++row) {
        for (int column = 0; column < text_columns; ++column) out.push_back(cell_at(column, row).character);
        out.push_back('\n');
    }
    return out;
}

}  // namespace kalvorin::emulated

// --- The services the program calls ----------------------------------------------------------

namespace kalvorin::pc {

using namespace kalvorin::emulated;

// Other modes are just recorded. Entering 13h leaves the text cells alone, and entering 03h leaves
// the display memory alone.
void bios_set_video_mode(std::uint8_t mode) {
    machine.video_mode = mode;
    if (mode == 0x13) {
        machine.display_memory.fill(0);
        load_default_palette();
    } else if (mode == 0x03) {
        blank_text(text_default_attribute);
        load_default_palette();
    }
}

std::uint8_t port_in(std::uint16_t port) {
    switch (port) {
    case 0x3DA: {
        // Input Status 1. A read that would return what the previous one did
        // lets time pass until the value changes: a polling loop sees the
        // same sequence of values, without spinning.
        std::int64_t t = machine.front_end->now();
        std::uint8_t status = input_status_at(t);
        // A loop, since wait_until may return early or a real clock may wake late, in a phase with
        // the same value. If the last read gave 00h and the time is 1,000, the wait runs to
        // 320,000 and the read returns 01h. The first read after power-on returns at once, as 0FFh
        // matches no status.
        while (status == machine.last_status_read) {
            machine.front_end->wait_until(next_status_change(t));
            t = machine.front_end->now();
            status = input_status_at(t);
        }
        machine.last_status_read = status;
        return status;
    }
    case 0x3C9: {
        const DacColour& colour = machine.dac[machine.dac_read_index];
        const std::uint8_t value = machine.dac_read_component == 0   ? colour.red
                                   : machine.dac_read_component == 1 ? colour.green
                                                                     : colour.blue;
        // Three reads make one colour, after which the index moves on. The read position is
        // separate from the write position, so reading does not disturb a colour half written.
        if (++machine.dac_read_component == 3) {
            machine.dac_read_component = 0;
            ++machine.dac_read_index;  // wraps from 255 to 0
        }
        return value;
    }
    case 0x3C8: return machine.dac_write_index;
    default: return 0xFF;  // nothing answers: the bus floats high
    }
}

void port_out(std::uint16_t port, std::uint8_t value) {
    switch (port) {
    case 0x3C8:
        machine.dac_write_index = value;
        // The next data write starts at red again, whatever part of a colour was written before.
        machine.dac_write_component = 0;
        break;
    case 0x3C7:
        machine.dac_read_index = value;
        machine.dac_read_component = 0;
        break;
    case 0x3C9: {
        // The DAC holds 6 bits per component.
        DacColour& colour = machine.dac[machine.dac_write_index];
        const std::uint8_t v = static_cast<std::uint8_t>(value & 0x3F);
        if (machine.dac_write_component == 0)
            colour.red = v;
        else if (machine.dac_write_component == 1)
            colour.green = v;
        else
            colour.blue = v;
        // Each component takes effect at once, so a full colour raises the generation by three,
        // and a front end looking in between sees it partly changed. Writing 5 to 3C8h and then
        // three values here sets colour 5 and leaves the index at 6.
        ++machine.dac_generation;
        if (++machine.dac_write_component == 3) {
            machine.dac_write_component = 0;
            ++machine.dac_write_index;  // wraps from 255 to 0
        }
        break;
    }
    default: break;
    }
}

void console_clear() { blank_text(machine.console_attribute); }

void console_write_line(const char* text) {
    put_text(text);
    // Checked after the text is out, so the line stands on the screen above the "^C".
    check_break();
}

bool key_pressed() {
    machine.front_end->poll_input();
    if (character_waiting()) return true;
    machine.front_end->no_key_waiting();
    // Looks again because no_key_waiting may have typed a key. The break flag is not examined
    // here: Ctrl-Break shows up as a waiting key, and the program ends when it reads it.
    return character_waiting();
}

std::uint8_t read_key() {
    machine.front_end->poll_input();
    std::uint8_t character;
    // The second half of an extended key: F1, 3B00h, gives 0 on one read and 3Bh on the next,
    // ahead of anything in the buffer.
    if (machine.pending_scan_code != 0) {
        character = machine.pending_scan_code;
        machine.pending_scan_code = 0;
    } else {
        if (machine.video_mode == 0x03) machine.front_end->text_screen_waits();
        while (keys_waiting() == 0) machine.front_end->await_key();
        const KeyWord word = machine.key_buffer[static_cast<std::size_t>(machine.key_head)];
        machine.key_head = (machine.key_head + 1) % keyboard_buffer_slots;
        character = static_cast<std::uint8_t>(word & 0xFF);
        if (character == 0) machine.pending_scan_code = static_cast<std::uint8_t>(word >> 8);
    }
    // On a Ctrl-Break this does not return, so the character just taken does not reach the
    // program.
    check_break();
    return character;
}

FarPointer heap_get(std::uint16_t size) {
    // run_time_error does not return, so from here on the request fits.
    if (size > machine.heap_free) run_time_error(203, location_heap_request);
    const FarPointer block{machine.heap_next_segment, 0};
    machine.heap_free -= size;
    // Blocks start on paragraphs, so the segment moves by the size rounded up: 64,000 bytes take
    // 4,000 paragraphs, and after a first block at 0A00h the next one starts at 19A0h.
    machine.heap_next_segment = static_cast<std::uint16_t>(machine.heap_next_segment + (size + 15u) / 16u);
    // Fresh heap memory holds whatever was there before: not zeros.
    machine.heap_blocks[block.segment].assign(size, 0xA5);
    return block;
}

void heap_free(FarPointer block, std::uint16_t size) {
    if (block.offset != 0) return;
    auto found = machine.heap_blocks.find(block.segment);
    if (found == machine.heap_blocks.end()) return;
    const auto paragraphs = static_cast<std::uint16_t>((found->second.size() + 15u) / 16u);
    // The next segment moves back when the block freed is the last one handed out, so freeing in
    // reverse order of heap_get gives the segments back.
    if (block.segment + paragraphs == machine.heap_next_segment) machine.heap_next_segment = block.segment;
    machine.heap_blocks.erase(found);
    // Counts the caller's size, not the stored one, so it must be the size given to heap_get.
    machine.heap_free += size;
    // The cached pointer may lead into the block just erased, so plane_at has to look it up
    // afresh.
    machine.cached_segment = 0;
    machine.cached_plane = nullptr;
}

// Goes by the segment alone. An unknown segment or a block under 64,000 bytes gives the scratch
// plane, so the caller gets a full plane to write to in each case.
std::uint8_t* plane_at(std::uint16_t segment) {
    if (segment == 0xA000) return machine.display_memory.data();
    // The null test is needed because 0 is the cache's initial segment and also a real one when
    // the heap takes all 640 KB.
    if (segment == machine.cached_segment && machine.cached_plane != nullptr) return machine.cached_plane;
    auto found = machine.heap_blocks.find(segment);
    if (found == machine.heap_blocks.end() || found->second.size() < 64000) return machine.scratch_plane.data();
    machine.cached_segment = segment;
    machine.cached_plane = found->second.data();
    return machine.cached_plane;
}

// The count is in words and the low byte goes first: 0102h is stored as 02h, 01h. A word of two
// equal bytes can be filled bytewise.
void block_store16(std::uint8_t* to, std::uint16_t word, std::uint16_t count) {
    const auto low = static_cast<std::uint8_t>(word);
    const auto high = static_cast<std::uint8_t>(word >> 8);
    if (low == high) {
        std::memset(to, low, std::size_t{count} * 2);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        to[i * 2] = low;
        to[i * 2 + 1] = high;
    }
}

void block_move32(std::uint8_t* to, const std::uint8_t* from, std::uint16_t count) {
    // The count is in units of 4 bytes, so 16,000 is a whole plane. Two unknown segments both give
    // the scratch plane, and memcpy must not be given overlapping memory; planes that overlap in
    // part must not be passed.
    if (to != from) std::memcpy(to, from, std::size_t{count} * 4);
}

void display_frame_written() {
    // Counted before the call, so the front end sees a number that includes this frame.
    ++machine.frames_written;
    machine.front_end->frame_written();
}

void division_by_zero() { run_time_error(200, location_projection_divide); }

}  // namespace kalvorin::pc
