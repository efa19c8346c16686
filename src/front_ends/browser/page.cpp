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
// The emulated clock follows performance.now() exactly as the window's
// follows the system's clock (real_clock.h): each frame reaches the display
// memory at the start of its retrace, a late wake-up counts as on time, and
// a stall or a hidden tab moves the clock on to (nearly) now. The page draws
// the screen on its own rhythm (requestAnimationFrame) from what the machine
// holds then: the text cells through the font, the display memory through
// the DAC, as RGBA pixels for the canvas.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "demo/demo.h"
#include "front_ends/browser/page_keys.h"
#include "front_ends/common/pc_keyboard.h"
#include "front_ends/common/picture.h"
#include "front_ends/common/real_clock.h"
#include "pc_emulated/machine.h"
#include "pc_emulated/vga_palette.h"

#define KALVORIN_PAGE_IMPORT(name) __attribute__((import_module("kalvorin"), import_name(#name)))
#define KALVORIN_PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

extern "C" {
// performance.now(), in milliseconds.
KALVORIN_PAGE_IMPORT(now) double page_now();
// Suspends the program until the page's clock reaches `until_ms` (or, with
// `until_key`, until a key comes). The only import that suspends.
KALVORIN_PAGE_IMPORT(sleep) void page_sleep(double until_ms, int until_key);
// A whole frame has just reached the display memory; the DAC's generation
// (bumped on every change of the DAC) at that moment.
KALVORIN_PAGE_IMPORT(frame_written) void page_frame_written(double dac_generation);
// The program has ended with this exit code; does not return.
KALVORIN_PAGE_IMPORT(ended) void page_ended(int code);
}

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr std::uint8_t mode_graphics = 0x13;

// ImageData holds the bytes R, G, B, A: as a little-endian 32-bit word,
// 0xAABBGGRR. The picture code makes 0xAARRGGBB from a palette, so from a
// palette with red and blue exchanged it makes the page's order.
Palette page_order(const Palette& palette) {
    Palette exchanged = palette;
    for (DacColour& colour : exchanged) std::swap(colour.red, colour.blue);
    return exchanged;
}

class PageFrontEnd final : public FrontEnd {
public:
    void start() { epoch_ms_ = page_now(); }

    // --- FrontEnd ---
    std::int64_t now() override { return clock_.now(real_dots()); }

    void wait_until(std::int64_t deadline) override {
        while (real_dots() < deadline) {
            page_sleep(ms_at(deadline), 0);
            hold();
        }
        clock_.reach(deadline);
        clock_.now(real_dots());
    }

    void poll_input() override { hold(); }

    void await_key() override {
        // Nothing but a key can change what the program does; the page
        // draws the cursor's blink on its own.
        page_sleep(-1.0, 1);
        hold();
        clock_.now(real_dots());
    }

    void frame_written() override { page_frame_written(static_cast<double>(machine.dac_generation)); }

    [[noreturn]] void end_program(int code) override {
        std::fflush(stdout);
        page_ended(code);
        std::abort();  // page_ended does not return
    }

    // --- The picture ---
    // Brings the pixels up to date with the screen; 0 when they are as they
    // were, else the mode shown (1: 320x200 graphics, 2: 720x400 text).
    int update_picture();
    const Rgb32* pixels() const { return showing_graphics_ ? graphics_pixels_.data() : text_screen_.pixels(); }
    std::uint64_t shown_frames() const { return shown_frames_; }

    // When the cursor's blink next turns, in the page's milliseconds: until
    // then a screen that waits for a key stays as it is.
    double next_blink_ms() {
        const std::int64_t refresh = refresh_index(shown_time());
        const std::int64_t turn = (refresh / blink_refreshes + 1) * blink_refreshes * dots_per_refresh;
        if (!holding_) return ms_at(turn);
        return held_from_ms_ + static_cast<double>(nanoseconds_for_dots(turn - clock_.time())) / 1e6;
    }

private:
    // While the machine is held (the Pause key), none of the program runs:
    // it waits here, for the key that ends the hold, and its clock stands
    // still, the time held taken out of it, as the window does.
    void hold() {
        if (!machine_held()) return;
        holding_ = true;
        held_from_ms_ = page_now();
        while (machine_held()) page_sleep(-1.0, 1);
        epoch_ms_ += page_now() - held_from_ms_;
        holding_ = false;
    }

    // The time the screen shows: the program's, and while held, the time held
    // beyond it, so that the text cursor still blinks.
    std::int64_t shown_time() {
        if (!holding_) return now();
        const double ns = (page_now() - held_from_ms_) * 1e6;
        return clock_.time() + dots_from_nanoseconds(ns > 0 ? static_cast<std::int64_t>(ns) : 0);
    }

    std::int64_t real_dots() {
        const double ns = (page_now() - epoch_ms_) * 1e6;
        return dots_from_nanoseconds(ns > 0 ? static_cast<std::int64_t>(ns) : 0);
    }
    double ms_at(std::int64_t dots) const { return epoch_ms_ + static_cast<double>(nanoseconds_for_dots(dots)) / 1e6; }

    EmulatedClock clock_;
    double epoch_ms_ = 0;
    bool holding_ = false;
    double held_from_ms_ = 0;

    bool showing_graphics_ = false;
    bool graphics_current_ = false;
    std::array<std::uint8_t, 64000> shown_memory_{};
    Palette shown_palette_{};
    ColourLookup lookup_{};
    std::array<Rgb32, static_cast<std::size_t>(graphics_width) * graphics_height> graphics_pixels_{};
    TextScreen text_screen_;
    bool text_current_ = false;
    std::uint64_t shown_frames_ = 0;  // frames written when the picture was last brought up to date
};

int PageFrontEnd::update_picture() {
    const bool graphics = machine.video_mode == mode_graphics;
    bool changed = graphics != showing_graphics_;
    showing_graphics_ = graphics;
    shown_frames_ = machine.frames_written;
    if (graphics) {
        text_current_ = false;
        const bool dac_changed = std::memcmp(machine.dac.data(), shown_palette_.data(), sizeof(Palette)) != 0;
        RowBand band{0, graphics_height};
        if (graphics_current_ && !dac_changed) {
            band = changed_rows(shown_memory_.data(), machine.display_memory.data());
            if (band.empty()) return changed ? 1 : 0;
        }
        if (dac_changed || !graphics_current_) {
            shown_palette_ = machine.dac;
            lookup_ = build_colour_lookup(page_order(shown_palette_));
        }
        const auto from = static_cast<std::ptrdiff_t>(band.first) * graphics_width;
        const auto to = static_cast<std::ptrdiff_t>(band.end) * graphics_width;
        std::copy(machine.display_memory.begin() + from, machine.display_memory.begin() + to,
                  shown_memory_.begin() + from);
        convert_graphics_rows(shown_memory_.data(), band.first, band.end, lookup_, graphics_pixels_.data() + from,
                              graphics_width);
        graphics_current_ = true;
        return 1;
    }
    graphics_current_ = false;
    if (!text_current_) text_screen_.invalidate();
    text_current_ = true;
    const TextView view{machine.text.data(), machine.cursor_column, machine.cursor_row,
                        blink_phase_on(refresh_index(shown_time()))};
    static const Palette text_colours = page_order(default_palette);  // the 16 text colours, in the page's order
    const TextScreen::Rows rows = text_screen_.update(view, text_colours);
    return changed || !rows.empty() ? 2 : 0;
}

PageFrontEnd front_end;

// The page writes a key's code here before calling kalvorin_key.
char key_code[32];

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

KALVORIN_PAGE_EXPORT(kalvorin_key_code) char* kalvorin_key_code() { return kalvorin::front_ends::key_code; }

// A key pressed on the page: the code (length bytes at kalvorin_key_code)
// and the modifier bits of page_keys.h. Returns what it did: 0 nothing, 1
// typed a key word, 2 Ctrl-Break, 3 full screen asked for, 4 screenshot
// asked for, 5 the machine held (Pause), 6 the hold ended (the key goes
// nowhere).
KALVORIN_PAGE_EXPORT(kalvorin_key) int kalvorin_key(std::uint32_t length, std::uint32_t modifiers) {
    using namespace kalvorin::emulated;
    using namespace kalvorin::front_ends;
    if (length > sizeof key_code) return 0;
    const KeyPress press = key_press_for_code(std::string_view(key_code, length), modifiers);
    const KeyAction action = translate_key_press(press);
    // While held, a keystroke ends the hold and is stored nowhere.
    if (machine_held() && ends_hold(press, action)) return keystroke_ends_hold() ? 6 : 0;
    switch (action.action) {
    case KeyAction::Action::type: type_key(action.word); return 1;
    case KeyAction::Action::ctrl_break: ctrl_break(); return 2;
    case KeyAction::Action::toggle_fullscreen: return 3;
    case KeyAction::Action::screenshot: return 4;
    case KeyAction::Action::pause: press_pause(); return 5;
    case KeyAction::Action::none: break;
    }
    return 0;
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
