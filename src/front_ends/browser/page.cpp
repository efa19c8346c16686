// The web page's front end: the program and the emulated PC in WebAssembly,
// driven by the page's script (page.js).
//
// The program runs on the browser's one thread. Where it would wait (the
// retrace polled at 3DAh, read_key with no key waiting), the front end calls
// the page's `sleep`, which suspends the whole call stack (binaryen's
// asyncify, applied after linking) and hands the thread back to the browser;
// the page resumes it by its timer or on a key. The program's code is the
// same as in every other build: only the machine's front end knows.
//
// The run is the shared one (front_ends/run): the pacer's emulated clock
// follows performance.now() as the window's follows the system's clock, so
// each frame reaches the display memory at the start of its retrace, a late
// wake-up counts as on time, and a stall or a hidden tab moves the clock on
// to (nearly) now. The keys go in by the shared rules (key_delivery.h). The
// page draws the screen on its own rhythm (requestAnimationFrame) from what
// the screen tracker finds then: the text cells through the font, the
// display memory through the DAC, as RGBA pixels for the canvas.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "demo/demo.h"
#include "front_ends/browser/page_imports.h"
#include "front_ends/browser/page_interface.h"
#include "front_ends/browser/page_keys.h"
#include "front_ends/command_line/options.h"
#include "front_ends/run/pacer.h"
#include "front_ends/picture/picture.h"
#include "front_ends/run/screen_tracker.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The real clock's nanoseconds as the page's milliseconds.
double page_ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

class PageFrontEnd final : public FrontEnd {
public:
    void start() { pacer_.start(); }

    // --- FrontEnd ---
    std::int64_t now() override { return pacer_.now(); }

    void wait_until(std::int64_t deadline) override {
        while (pacer_.real_dots() < deadline) {
            page_sleep(page_ms(pacer_.real_time_of(deadline)), 0);
            hold();
        }
        pacer_.reach(deadline);
        pacer_.now();
    }

    void poll_input() override { hold(); }

    void await_key() override {
        // Nothing but a key can change what the program does; the page
        // draws the cursor's blink on its own.
        page_sleep(-1.0, 1);
        hold();
        pacer_.now();
    }

    void frame_written() override {
        page_frame_written(static_cast<double>(machine.dac_generation),
                           static_cast<double>(refresh_index(pacer_.time())));
    }

    [[noreturn]] void end_program(int code) override {
        std::fflush(stdout);
        page_ended(code);
        std::abort();  // page_ended does not return
    }

    // --- The picture ---
    // Brings the pixels up to date with the screen; 0 when they are as they
    // were, else the mode shown (1: 320x200 graphics, 2: 720x400 text).
    int update_picture();
    const Rgb32* pixels() const {
        return screen_.graphics() ? graphics_pixels_.data() : screen_.text_screen().pixels();
    }
    std::uint64_t shown_frames() const { return shown_frames_; }

    // When the cursor's blink next turns, in the page's milliseconds: until
    // then a screen that waits for a key stays as it is.
    double next_blink_ms() { return page_ms(pacer_.next_blink_turn()); }

private:
    // While the machine is held (the Pause key), none of the program runs:
    // it waits here, for the key that ends the hold, and its clock stands
    // still, the time held taken out of it.
    void hold() {
        if (!machine_held()) return;
        pacer_.begin_hold();
        while (machine_held()) page_sleep(-1.0, 1);
        pacer_.end_hold();
    }

    Pacer pacer_{page_nanoseconds};
    ScreenTracker screen_{ScreenTracker::Settings{.order = ColourOrder::abgr}};
    std::array<Rgb32, static_cast<std::size_t>(graphics_width) * graphics_height> graphics_pixels_{};
    std::uint64_t shown_frames_ = 0;  // frames written when the picture was last brought up to date
};

int PageFrontEnd::update_picture() {
    shown_frames_ = machine.frames_written;
    // The blink shows only on the text screen.
    const bool blink_on = machine.video_mode != mode_graphics && blink_phase_on(refresh_index(pacer_.shown_time()));
    const ScreenChange change = screen_.look(machine, blink_on);
    if (!change.graphics) return change.mode_changed || !change.text_rows.empty() ? 2 : 0;
    if (change.rows.empty()) return change.mode_changed ? 1 : 0;
    screen_.convert_rows(change.rows,
                         graphics_pixels_.data() + static_cast<std::size_t>(change.rows.first) * graphics_width,
                         graphics_width);
    return 1;
}

PageFrontEnd front_end;

// The page writes a key's code here before calling kalvorin_key.
char key_code[page_key_code_bytes];

// The page's settings: the parameters of its address's query, as the page
// writes them (each its name's bytes, then its value's), and what the
// options make of them.
struct WrittenSetting {
    std::string bytes;
    std::size_t name_length;
};
std::vector<WrittenSetting> written_settings;
Result<Options> settings = Options{};

// Where asyncify keeps the suspended call stack: the first two words are the
// start and the end of the space after them.
struct AsyncifyData {
    std::uint32_t start;
    std::uint32_t end;
    std::uint8_t stack[16384];
};
AsyncifyData asyncify_data;

// layout_picture's answer for the page: the picture's place and the
// nearest-neighbour pass's whole factors.
std::int32_t layout[6];

}  // namespace

}  // namespace kalvorin::front_ends

using kalvorin::front_ends::front_end;

// Powers the machine on with `heap_bytes` of conventional memory and runs
// the program. Called again by the page, with the same argument, to resume
// it after each sleep; returns only by suspending (page_ended ends it).
KALVORIN_PAGE_EXPORT(kalvorin_run) void kalvorin_run(std::uint32_t heap_bytes) {
    kalvorin::emulated::power_on(front_end, heap_bytes);
    front_end.start();
    kalvorin::run_demo();
    front_end.end_program(0);
}

KALVORIN_PAGE_EXPORT(kalvorin_asyncify_data) void* kalvorin_asyncify_data() {
    auto& data = kalvorin::front_ends::asyncify_data;
    data.start = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data.stack));
    data.end = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data.stack + sizeof data.stack));
    return &data;
}

// The page's settings, before the run: each parameter of the address's
// query is added as its name's `name_length` bytes and its value's
// `value_length`, which the page writes where this returns; then the
// options read those that are the page's settings (?heap=N as the command
// line's --heap=N) and leave the others alone. Returns 0 when they are
// good, else the line that refuses them (as the command line gives it,
// NUL-terminated).
KALVORIN_PAGE_EXPORT(kalvorin_add_setting)
char* kalvorin_add_setting(std::uint32_t name_length, std::uint32_t value_length) {
    auto& setting = kalvorin::front_ends::written_settings.emplace_back();
    setting.bytes.resize(std::size_t{name_length} + value_length);
    setting.name_length = name_length;
    return setting.bytes.data();
}
KALVORIN_PAGE_EXPORT(kalvorin_read_settings) const char* kalvorin_read_settings() {
    using namespace kalvorin::front_ends;
    std::vector<PageSetting> read;
    for (const WrittenSetting& setting : written_settings)
        read.push_back({setting.bytes.substr(0, setting.name_length), setting.bytes.substr(setting.name_length)});
    settings = parse_page_settings(read);
    return settings ? nullptr : settings.error().message().c_str();
}
// The conventional memory the settings give the program.
KALVORIN_PAGE_EXPORT(kalvorin_heap_bytes) std::uint32_t kalvorin_heap_bytes() {
    using namespace kalvorin::front_ends;
    return settings ? settings->heap_bytes : default_heap_bytes;
}

KALVORIN_PAGE_EXPORT(kalvorin_key_code) char* kalvorin_key_code() { return kalvorin::front_ends::key_code; }

// A key pressed on the page: the code (length bytes at kalvorin_key_code)
// and the modifier bits of page_interface.h. Returns what it did
// (page_key_typed, ... there).
KALVORIN_PAGE_EXPORT(kalvorin_key) int kalvorin_key(std::uint32_t length, std::uint32_t modifiers) {
    using namespace kalvorin::front_ends;
    if (length > sizeof key_code) return 0;
    return deliver_page_key(std::string_view(key_code, length), modifiers);
}

KALVORIN_PAGE_EXPORT(kalvorin_update_picture) int kalvorin_update_picture() { return front_end.update_picture(); }
KALVORIN_PAGE_EXPORT(kalvorin_pixels) const void* kalvorin_pixels() { return front_end.pixels(); }
// The frames the program had written when the picture was brought up to date.
KALVORIN_PAGE_EXPORT(kalvorin_shown_frames) double kalvorin_shown_frames() {
    return static_cast<double>(front_end.shown_frames());
}

KALVORIN_PAGE_EXPORT(kalvorin_next_blink_ms) double kalvorin_next_blink_ms() { return front_end.next_blink_ms(); }

// Places a source of source_w x source_h in a box of box_w x box_h device
// pixels at 4:3; returns six numbers: x, y, width, height, and the whole
// factors of the nearest-neighbour pass across and down.
KALVORIN_PAGE_EXPORT(kalvorin_layout)
const std::int32_t* kalvorin_layout(int box_w, int box_h, int source_w, int source_h) {
    using namespace kalvorin::emulated;
    using namespace kalvorin::front_ends;
    const PictureLayout l = layout_picture(box_w, box_h, source_w, source_h, false, false, 8192);
    layout[0] = l.picture.x;
    layout[1] = l.picture.y;
    layout[2] = l.picture.w;
    layout[3] = l.picture.h;
    layout[4] = l.prescale_x;
    layout[5] = l.prescale_y;
    return layout;
}
