#include "front_ends/terminal/terminal_front_end.h"

#include <cstdio>

#include "front_ends/run/key_delivery.h"
#include "front_ends/terminal/terminal_queries.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// The cast makes the value fit printf's %llu where std::uint64_t is another type, such as unsigned
// long.
unsigned long long count(std::uint64_t n) { return static_cast<unsigned long long>(n); }

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(const Options& options, TerminalSession& session)
    : options_(options), session_(session), outputs_(*this, options.stats), script_(options), input_(session, pacer_) {}

// Real time never waits for a recording that falls behind.
Error TerminalFrontEnd::open_outputs() { return outputs_.open(options_, WhenBehind::grow); }

void TerminalFrontEnd::start(PictureStyle style, const std::vector<std::string>& environment, TerminalGeometry geometry,
                             std::string_view early_input) {
    geometry_ = geometry;
    writer_.emplace(style, environment, session_.output(), [this] { session_.wake(); });
    pacer_.start();
    stats_.start();
    writer_->start();
    show_refresh();
    script_.type_due();
    type(input_.feed(early_input));
}

// --- The clock and the keys ---------------------------------------------------------------------

void TerminalFrontEnd::wait_until(std::int64_t deadline) {
    // The deadline is in the pacer's time and the sleep in real time, hence the conversion. Input
    // that arrives meanwhile is delivered without cutting the wait short.
    sleep_until(pacer_.real_time_of(deadline), false);
    pacer_.reach(deadline);
    pacer_.now();
    check_refresh();
}

void TerminalFrontEnd::poll_input() {
    // A deadline of now gives one pass with a zero timeout: waiting input is read, and the second
    // pass returns.
    sleep_until(pacer_.real_now(), false);
    pacer_.now();
    check_refresh();
}

void TerminalFrontEnd::await_key() {
    // The program waits for a key: what it left on the screen is shown now;
    // after that nothing changes until a key or a signal comes (the terminal
    // blinks the cursor and blinking text itself).
    pacer_.now();
    show_refresh();
    stats_.no_frame_expected();
    // With no deadline the sleep ends only on an event. Bytes that so far make only the start of
    // an escape sequence count as one, so this can return before a key has been delivered.
    sleep_until(never, true);
    pacer_.now();
    check_refresh();
}

void TerminalFrontEnd::sleep_until(std::int64_t deadline, bool until_event) {
    // At least one look at the input, however near the deadline.
    for (bool first = true; first || pacer_.real_now() < deadline; first = false) {
        const TerminalInput::Taken taken = input_.wait(deadline);
        bool event = !taken.keys.empty() || taken.read;
        if (taken.woken) event = handle_wake(taken.events) || event;
        type(taken.keys);
        // The terminal has gone: as on a hang-up, the program ends as on Ctrl-Break.
        if (taken.gone) deliver_ctrl_break();
        if (until_event && (event || taken.gone)) return;
    }
}

void TerminalFrontEnd::type(const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys) {
        if (key.kind == TerminalKey::Kind::ctrl_break)
            deliver_ctrl_break();
        else
            deliver_key_word(key.word);
    }
}

bool TerminalFrontEnd::handle_wake(const TerminalSession::Events& events) {
    if (events.ctrl_break) deliver_ctrl_break();
    if (events.taken_again) redraw_ = true;
    if (events.resized) {
        geometry_ = session_.geometry(geometry_);
        redraw_ = true;
    }
    if (redraw_) show_refresh();
    // A terminal that has gone fails the writes too; its hang-up is the end
    // the program is told of (Ctrl-Break), not the failed write.
    if (!events.ctrl_break) {
        if (const std::string error = writer_->error(); !error.empty()) outputs_.fail(error);
    }
    return events.ctrl_break;
}

// --- The screen -----------------------------------------------------------------------------------

void TerminalFrontEnd::show_refresh() {
    shown_refresh_ = refresh_index(pacer_.time());
    const ScreenChange change = tracker_.look(machine, false);
    stats_.refresh_shown(shown_refresh_, change.graphics, machine.frames_written);
    // Each frame the program writes goes to the terminal, even one that
    // repeats the picture before it.
    const bool new_frame = change.graphics && machine.frames_written != shown_frames_written_;
    if (!redraw_ && !change.any() && !new_frame) return;
    if (change.graphics) {
        // Only the half of the buffer for the current mode is filled; the other keeps older
        // contents, and the graphics flag says which one counts.
        std::copy_n(tracker_.memory(), screen_.memory.size(), screen_.memory.begin());
        screen_.colours = tracker_.lookup();
        shown_frames_written_ = machine.frames_written;
    } else {
        screen_.text = tracker_.cells();
        screen_.cursor_column = tracker_.cursor_column();
        screen_.cursor_row = tracker_.cursor_row();
    }
    screen_.graphics = change.graphics;
    screen_.frame = shown_frames_written_;
    screen_.geometry = geometry_;
    screen_.redraw = redraw_;
    writer_->submit(screen_);
    redraw_ = false;
}

// --- The outputs and the end ----------------------------------------------------------------------

void TerminalFrontEnd::text_screen_waits() { outputs_.text_screen_waits(machine); }

void TerminalFrontEnd::frame_written() {
    // The machine's count already includes this frame, so the first has index 0.
    outputs_.frame_written(machine.frames_written - 1, pacer_.time(), machine);
    script_.type_due();
}

void TerminalFrontEnd::end_program(int code) { outputs_.end(code); }

void TerminalFrontEnd::put_back() {
    // The writer stops before the session gives the terminal back, so no picture lands on the
    // restored screen. Without a start there is no writer to stop.
    if (writer_) writer_->stop();
    session_.give_back();
}

void TerminalFrontEnd::print_stats() {
    if (!writer_) return;  // the machine never ran
    const double wall = stats_.wall_seconds();
    const TerminalWriter::Stats s = writer_->stats();
    std::fprintf(stderr,
                 "kalvorin: %s, %llu shown, %llu dropped; %llu bytes to the terminal (%.0f bytes/s); %s, %dx%d cells "
                 "of %dx%d pixels\n",
                 stats_.run_summary(pacer_.time(), machine.frames_written).c_str(), count(s.frames_shown),
                 count(s.frames_dropped), count(s.bytes), wall > 0 ? static_cast<double>(s.bytes) / wall : 0.0,
                 picture_style_name(writer_->style()).c_str(), geometry_.columns, geometry_.rows, geometry_.cell_width,
                 geometry_.cell_height);
    std::fprintf(stderr,
                 "kalvorin: %llu screens encoded %.4f ms mean (%.4f max), written %.4f ms mean (%.4f max); %s\n",
                 count(s.encode.count), s.encode.mean_ms(), s.encode.max_ms(), s.write.mean_ms(), s.write.max_ms(),
                 stats_.processor_summary().c_str());
}

}  // namespace kalvorin::front_ends
