// The measurement build's frame counter (tools/dos/build.sh --frame-stats),
// in place of frames.cpp: for the solid and the glenz part, how many frames
// were presented and how many refreshes passed without a new one. At the end
// it writes on standard output, for example,
//   solid: 420 frames, 0 refreshes missed
//   glenz: 415 frames, 3 refreshes missed
//
// Each frame is timed on channel 2 of the 8253/8254 timer (the speaker's,
// with the speaker itself left off), set to count down from 65536 at
// 1,193,182 Hz: the clock is sampled at every frame, key and retrace poll,
// and the counts between two samples added up. A gap of n refreshes
// (1,193,182 / 70.086 = 17,025 counts each) between two frames is n - 1
// refreshes missed. The BIOS tick (40h:6Ch, 65,536 counts) guards against a
// gap between samples longer than the counter's turn: the part's missed
// refreshes are at least the refreshes its ticks spanned less its frames.
#include "pc/pc.h"
#include "pc_dos/dos.h"

namespace kalvorin::dos {

namespace {

struct PartCount {
    std::uint32_t frames;
    std::uint32_t missed;
};

PartCount parts[4];  // the title screen, solid, glenz, the end: frames only in the parts
std::uint8_t part;
bool started;
std::uint8_t speaker_port;  // port 61h as found
std::uint16_t last_count;
std::uint32_t clock;  // counts since the first sample
bool have_frame;
std::uint32_t frame_clock;
std::uint16_t part_first_tick;

std::uint8_t in8(std::uint16_t port) {
    std::uint8_t value;
    asm volatile("inb %1, %0" : "=a"(value) : "d"(port));
    return value;
}

void out8(std::uint16_t port, std::uint8_t value) { asm volatile("outb %0, %1" : : "a"(value), "d"(port)); }

std::uint16_t channel2() {
    out8(0x43, 0x80);  // latch channel 2
    const std::uint8_t low = in8(0x42);
    const std::uint8_t high = in8(0x42);
    return static_cast<std::uint16_t>(high << 8 | low);
}

void sample() {
    if (!started) {
        speaker_port = in8(0x61);
        out8(0x61, static_cast<std::uint8_t>((speaker_port & ~0x02) | 0x01));  // gate on, speaker off
        out8(0x43, 0xB4);  // channel 2, low then high byte, mode 2, binary
        out8(0x42, 0);
        out8(0x42, 0);  // 65536
        started = true;
        last_count = channel2();
        return;
    }
    const std::uint16_t count = channel2();
    clock += static_cast<std::uint16_t>(last_count - count);
    last_count = count;
}

constexpr std::uint32_t counts_per_refresh = 17025;

// The tick guard: the refreshes of the part's ticks that no frame filled.
void close_part() {
    PartCount& count = parts[part];
    if (part == 0 || part == 3 || count.frames == 0) return;
    const auto ticks = static_cast<std::uint16_t>(peek16(0x40, 0x6C) - part_first_tick);
    // Ticks are 65536 counts; one tick of slack for where the part began.
    const std::uint32_t spanned = ticks > 1 ? (ticks - 1u) * 65536u / counts_per_refresh : 0;
    if (spanned > count.frames + count.missed) count.missed = spanned - count.frames;
}

void put_number(char* text, int& at, std::uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) text[at++] = digits[--n];
}

void put_text(char* text, int& at, const char* words) {
    while (*words != '\0') text[at++] = *words++;
}

}  // namespace

void key_taken() {
    sample();
    close_part();
    if (part < 3) ++part;
    have_frame = false;
    part_first_tick = peek16(0x40, 0x6C);
}

void status_read() {
    if (started) sample();
}

void report_frames() {
    close_part();
    if (started) out8(0x61, speaker_port);
    const char* names[] = {"solid: ", "glenz: "};
    for (int i = 1; i <= 2; ++i) {
        char line[64];
        int at = 0;
        put_text(line, at, names[i - 1]);
        put_number(line, at, parts[i].frames);
        put_text(line, at, " frames, ");
        put_number(line, at, parts[i].missed);
        put_text(line, at, " refreshes missed\r\n");
        write_stdout(line, static_cast<std::uint16_t>(at));
    }
}

}  // namespace kalvorin::dos

namespace kalvorin::pc {

void display_frame_written() {
    using namespace kalvorin::dos;
    sample();
    PartCount& count = parts[part];
    ++count.frames;
    if (have_frame) {
        const std::uint32_t refreshes = (clock - frame_clock + counts_per_refresh / 2) / counts_per_refresh;
        if (refreshes > 1) count.missed += refreshes - 1;
    }
    have_frame = true;
    frame_clock = clock;
}

}  // namespace kalvorin::pc
