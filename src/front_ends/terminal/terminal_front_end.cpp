#include "front_ends/terminal/terminal_front_end.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "front_ends/run/key_delivery.h"
#include "front_ends/terminal/terminal_queries.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// How long an Esc waits for the rest of an escape sequence.
constexpr std::int64_t escape_timeout_ns = 100'000'000;

unsigned long long count(std::uint64_t n) { return static_cast<unsigned long long>(n); }

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(const Options& options, TerminalSession& session)
    : options_(options), session_(session), outputs_(*this, options.stats), script_(options) {}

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
    feed(early_input);
}

// --- The clock and the keys ---------------------------------------------------------------------

void TerminalFrontEnd::wait_until(std::int64_t deadline) {
    sleep_until(pacer_.real_time_of(deadline), false);
    pacer_.reach(deadline);
    pacer_.now();
    check_refresh();
}

void TerminalFrontEnd::poll_input() {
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
    sleep_until(never, true);
    pacer_.now();
    check_refresh();
}

void TerminalFrontEnd::sleep_until(std::int64_t deadline, bool until_event) {
    // At least one look at the input, however near the deadline.
    for (bool first = true;; first = false) {
        const std::int64_t now = pacer_.real_now();
        if (now >= escape_deadline_) {
            std::vector<TerminalKey> keys;
            decoder_.timeout(keys);
            escape_deadline_ = decoder_.pending() ? now + escape_timeout_ns : never;
            type(keys);
            if (until_event && !keys.empty()) return;
        }
        if (!first && now >= deadline) return;
        const std::int64_t until = std::min(deadline, escape_deadline_);
        timespec timeout{};
        timespec* timeout_ptr = nullptr;
        if (until != never) {
            const std::int64_t ns = std::max<std::int64_t>(until - now, 0);
            timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            timeout_ptr = &timeout;
        }
        pollfd fds[2] = {{session_.wake_input(), POLLIN, 0}, {input_open_ ? session_.input() : -1, POLLIN, 0}};
        bool event = false;
        if (::ppoll(fds, 2, timeout_ptr, nullptr) > 0) {
            if (fds[0].revents != 0) event = handle_wake();
            if (fds[1].revents != 0) event = read_input() || event;
        }
        if (event && until_event) return;
    }
}

void TerminalFrontEnd::feed(std::string_view bytes) {
    std::vector<TerminalKey> keys;
    decoder_.feed(bytes, keys);
    escape_deadline_ = decoder_.pending() ? pacer_.real_now() + escape_timeout_ns : never;
    type(keys);
}

bool TerminalFrontEnd::read_input() {
    char bytes[4096];
    const ssize_t n = ::read(session_.input(), bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: as on a hang-up, the program ends as on Ctrl-Break.
        input_open_ = false;
        deliver_ctrl_break();
        return true;
    }
    if (n < 0) return false;
    feed(std::string_view(bytes, static_cast<std::size_t>(n)));
    return true;
}

void TerminalFrontEnd::type(const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys) {
        if (key.kind == TerminalKey::Kind::ctrl_break)
            deliver_ctrl_break();
        else
            deliver_key_word(key.word);
    }
}

bool TerminalFrontEnd::handle_wake() {
    const TerminalSession::Events events = session_.take_events();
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
    outputs_.frame_written(machine.frames_written - 1, pacer_.time(), machine);
    script_.type_due();
}

void TerminalFrontEnd::end_program(int code) { outputs_.end(code); }

void TerminalFrontEnd::put_back() {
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
                 picture_style_name(writer_->style()), geometry_.columns, geometry_.rows, geometry_.cell_width,
                 geometry_.cell_height);
    std::fprintf(stderr,
                 "kalvorin: %llu screens encoded %.4f ms mean (%.4f max), written %.4f ms mean (%.4f max); %s\n",
                 count(s.encode.count), s.encode.mean_ms(), s.encode.max_ms(), s.write.mean_ms(), s.write.max_ms(),
                 stats_.processor_summary().c_str());
}

}  // namespace kalvorin::front_ends
