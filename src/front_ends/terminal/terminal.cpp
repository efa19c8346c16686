// The terminal front end.
//
// The emulated VGA refreshes on the real clock at 70.086 Hz, as in the
// window. Each time the emulated time enters a new refresh and the screen
// has changed, the screen as it then stands is handed to a writer thread,
// which encodes it (text cells as characters, frames through libchafa) and
// writes it to the terminal. The writer takes the newest screen when it has
// written the previous one: a slow terminal or link never slows the emulated
// machine, it only drops frames, which are counted.
//
// The terminal is taken in raw mode on the alternate screen, and every way
// out puts it back: the program's end (any exit code), a failed output, a
// fatal signal. What the program writes to standard output (the run-time
// error report) is held back while the terminal shows the screen and written
// after the terminal is put back, on the normal screen.
#include "front_ends/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "demo/demo.h"
#include "front_ends/common/outputs.h"
#include "front_ends/common/picture.h"
#include "front_ends/common/real_clock.h"
#include "front_ends/common/run_stats.h"
#include "front_ends/terminal/terminal_keys.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_queries.h"
#include "front_ends/terminal/terminal_text.h"
#include "pc_emulated/machine.h"
#include "pc_emulated/vga_palette.h"

#if KALVORIN_LEAK_CHECKER
// libchafa's worker threads (GLib's thread pool) keep what they allocated
// until the process ends; one still winding down at exit can leave a block
// that no pointer reaches any more. Those blocks are not the program's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libchafa.so\n"; }
#endif

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::uint8_t mode_graphics = 0x13;

// How long an Esc waits for the rest of an escape sequence, and the terminal
// for the answer to the start-up queries.
constexpr auto escape_timeout = std::chrono::milliseconds(100);
constexpr auto answer_timeout = std::chrono::milliseconds(500);

// What puts the terminal back: the end of any string a write was cut off in
// (ST), attributes reset, wrapping and the cursor's usual shape back, the
// normal screen, the cursor shown.
constexpr char restore_sequence[] = "\x1b\\\x1b[0m\x1b[?7h\x1b[0 q\x1b[?1049l\x1b[?25h";
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[3 q\x1b[0;40m\x1b[2J";

// --- The terminal's state, as signal handlers may reach it -------------------------------------------

int tty_in = -1;       // standard input
int tty_out = -1;      // the terminal, opened anew for writing (or a copy of standard output)
termios saved_mode{};  // as it was found
volatile std::sig_atomic_t terminal_taken = 0;
int wake_pipe[2] = {-1, -1};  // a byte wakes the main thread

volatile std::sig_atomic_t break_signal = 0;
volatile std::sig_atomic_t resize_signal = 0;
volatile std::sig_atomic_t continue_signal = 0;

void write_all_blocking(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) return;  // a terminal that takes nothing for a second: given up
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

// Puts the terminal back (async-signal-safe). Returns whether it was taken.
bool give_back_terminal() {
    if (terminal_taken == 0) return false;
    terminal_taken = 0;
    write_all_blocking(tty_out, restore_sequence, sizeof restore_sequence - 1);
    ::tcsetattr(tty_in, TCSADRAIN, &saved_mode);
    return true;
}

void wake_main() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_pipe[1], &byte, 1);
}

// Ctrl-Break (SIGINT, SIGTERM, SIGHUP), a new size (SIGWINCH), going on
// after a stop (SIGCONT): noted, and the main thread woken.
extern "C" void terminal_signal(int signal) {
    const int saved = errno;
    if (signal == SIGWINCH)
        resize_signal = 1;
    else if (signal == SIGCONT)
        continue_signal = 1;
    else
        break_signal = 1;
    wake_main();
    errno = saved;
}

// Ctrl-Z from outside (the terminal's own Ctrl-Z is a key): the terminal is
// put back before the process stops, and taken again when it continues.
extern "C" void terminal_stop_signal(int) {
    const int saved = errno;
    if (give_back_terminal()) terminal_taken = 2;  // 2: to be taken again
    ::kill(::getpid(), SIGSTOP);
    errno = saved;
}

// A fatal signal: the terminal is put back, then the signal does what it
// did before (a sanitizer's report, a core dump).
struct sigaction previous_fatal[32];
extern "C" void terminal_fatal_signal(int signal) {
    give_back_terminal();
    sigaction(signal, &previous_fatal[signal], nullptr);
    ::raise(signal);
}

void restore_at_exit() { give_back_terminal(); }

void install_signals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = terminal_signal;
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT}) sigaction(s, &action, nullptr);
    action.sa_handler = terminal_stop_signal;
    sigaction(SIGTSTP, &action, nullptr);
    struct sigaction fatal {};
    sigemptyset(&fatal.sa_mask);
    fatal.sa_handler = terminal_fatal_signal;
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(s, &fatal, &previous_fatal[s]);
}

// Raw input: every key as its bytes, nothing echoed, no signal keys (Ctrl-C
// is a key, Ctrl-\ the Ctrl-Break key), no flow control, no output processing.
bool take_terminal() {
    termios raw = saved_mode;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(tty_in, TCSADRAIN, &raw) != 0) return false;
    terminal_taken = 1;
    write_all_blocking(tty_out, enter_sequence, sizeof enter_sequence - 1);
    return true;
}

TerminalGeometry read_geometry(const TerminalGeometry& known_cells) {
    TerminalGeometry g = known_cells;
    winsize ws{};
    if (::ioctl(tty_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        g.columns = ws.ws_col;
        g.rows = ws.ws_row;
        if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
            g.cell_width = ws.ws_xpixel / ws.ws_col;
            g.cell_height = ws.ws_ypixel / ws.ws_row;
        }
    }
    return g;
}

// What the screen shows at one refresh, for the writer.
struct Screen {
    bool graphics = false;
    std::array<std::uint8_t, 64000> memory{};
    ColourLookup colours{};
    std::array<TextCell, static_cast<std::size_t>(text_columns) * text_rows> text{};
    int cursor_column = 0, cursor_row = 0;
    TerminalGeometry geometry{};
    bool redraw = false;  // the terminal was cleared or resized: everything again
};

// --- The writer ---------------------------------------------------------------------------------

class Writer {
public:
    explicit Writer(PictureStyle style) : encoder_(style, process_environment()) {}

    ~Writer() { stop(); }

    void start() {
        if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
        thread_ = std::thread([this] { run(); });
    }

    // Hands over the screen; one not yet taken is dropped for it.
    void submit(const Screen& screen) {
        {
            std::lock_guard lock(mutex_);
            if (has_pending_ && pending_.graphics) ++frames_dropped_;
            const bool redraw = has_pending_ && pending_.redraw;
            pending_ = screen;
            pending_.redraw = pending_.redraw || redraw;
            has_pending_ = true;
        }
        ready_.notify_one();
    }

    // Ends the writer, breaking off a write in progress.
    void stop() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_one();
        if (stop_pipe_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(stop_pipe_[1], &byte, 1);
        }
        thread_.join();
        for (int& fd : stop_pipe_) {
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }

    // The error that ended the writer ("" while it writes).
    std::string error() {
        std::lock_guard lock(mutex_);
        return error_;
    }

    struct Stats {
        std::uint64_t frames_shown = 0, frames_dropped = 0, screens_written = 0, bytes = 0;
        Cost encode, write;
    };
    Stats stats() {
        std::lock_guard lock(mutex_);
        Stats s = stats_;
        s.frames_dropped = frames_dropped_;
        return s;
    }

    const PictureStyle& style() const { return encoder_.style(); }

private:
    void run() {
        Screen screen;
        bool showing_graphics = false;
        bool first = true;
        std::string out;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return stopping_ || has_pending_; });
                if (stopping_) return;
                screen = pending_;
                has_pending_ = false;
            }
            const auto start = SteadyClock::now();
            out.clear();
            if (first || screen.redraw || screen.graphics != showing_graphics) {
                painter_.invalidate();
                if (screen.graphics) out += "\x1b[?25l\x1b[0;40m\x1b[2J";
            }
            first = false;
            showing_graphics = screen.graphics;
            if (screen.graphics) {
                encoder_.encode(screen.memory.data(), screen.colours.data(), screen.geometry, out);
            } else {
                painter_.paint(screen.text.data(), screen.cursor_column, screen.cursor_row, screen.geometry.columns,
                               screen.geometry.rows, out);
            }
            const auto encoded = SteadyClock::now();
            const bool complete = write_out(out);
            {
                std::lock_guard lock(mutex_);
                stats_.encode.add(encoded - start);
                stats_.write.add(SteadyClock::now() - encoded);
                if (complete) {
                    ++stats_.screens_written;
                    if (screen.graphics) ++stats_.frames_shown;
                }
                if (!error_.empty() || stopping_) return;
            }
        }
    }

    // Writes everything, waiting for the terminal to take it; false when
    // stopped or failed first.
    bool write_out(const std::string& data) {
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t n = ::write(tty_out, data.data() + done, data.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                std::lock_guard lock(mutex_);
                stats_.bytes += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                pollfd p[2] = {{tty_out, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
                if (::poll(p, stop_pipe_[0] >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return fail("poll");
                if (p[1].revents != 0) return false;  // stopped mid-write
                continue;
            }
            return fail("write");
        }
        return true;
    }

    bool fail(const char* what) {
        const int e = errno;
        {
            std::lock_guard lock(mutex_);
            error_ = std::string("cannot write to the terminal (") + what + ": " + std::strerror(e) + ")";
        }
        wake_main();
        return false;
    }

    PictureEncoder encoder_;
    TextPainter painter_;
    std::thread thread_;
    int stop_pipe_[2] = {-1, -1};

    std::mutex mutex_;
    std::condition_variable ready_;
    Screen pending_;
    bool has_pending_ = false;
    bool stopping_ = false;
    std::string error_;
    std::uint64_t frames_dropped_ = 0;
    Stats stats_;
};

// --- The front end ---------------------------------------------------------------------------------

class Terminal final : public FrontEnd {
public:
    Terminal(const Options& options, Outputs& run_outputs, PictureStyle style, TerminalGeometry geometry)
        : outputs(run_outputs), options_(options), writer_(style), geometry_(geometry) {}

    void start();
    // Keys typed before the program started.
    void type_early(const std::string& bytes);

    std::int64_t now() override { return clock_.now(real_dots()); }
    void wait_until(std::int64_t deadline) override;
    void poll_input() override;
    void await_key() override;
    void text_screen_waits() override;
    void frame_written() override;
    [[noreturn]] void end_program(int code) override;

    Outputs& outputs;
    int held_stdout = -1;     // what standard output was
    int stdout_capture = -1;  // where it goes meanwhile

private:
    std::int64_t real_dots() const { return dots_since(epoch_); }
    SteadyClock::time_point real_time_of(std::int64_t dots) const { return time_of_dots(epoch_, dots); }

    // Sleeps until `deadline`, taking keys and signals as they come; with
    // `until_event`, returns once something came.
    void sleep_until(SteadyClock::time_point deadline, bool until_event);
    bool read_input();
    bool handle_wake();
    void type(const std::vector<TerminalKey>& keys);

    void check_refresh() {
        if (refresh_index(clock_.time()) != shown_refresh_) show_refresh();
    }
    void show_refresh();

    void leave_terminal();
    [[noreturn]] void output_failed(const std::string& error);
    void print_stats();

    const Options& options_;
    Writer writer_;
    TerminalGeometry geometry_;
    EmulatedClock clock_;
    SteadyClock::time_point epoch_ = SteadyClock::now();
    KeyDecoder decoder_;
    SteadyClock::time_point escape_deadline_ = SteadyClock::time_point::max();
    bool input_open_ = true;

    Screen screen_;
    std::int64_t shown_refresh_ = -1;
    bool shown_once_ = false;
    bool redraw_ = true;
    std::uint64_t shown_frames_written_ = ~std::uint64_t{0};
    Palette shown_palette_{};
    bool shown_graphics_ = false;
    std::uint64_t refreshes_ = 0;
};

void Terminal::start() {
    epoch_ = SteadyClock::now();
    writer_.start();
    show_refresh();
}

void Terminal::type_early(const std::string& bytes) {
    std::vector<TerminalKey> keys;
    decoder_.feed(bytes, keys);
    escape_deadline_ = decoder_.pending() ? SteadyClock::now() + escape_timeout : SteadyClock::time_point::max();
    type(keys);
}

void Terminal::wait_until(std::int64_t deadline) {
    sleep_until(real_time_of(deadline), false);
    clock_.reach(deadline);
    clock_.now(real_dots());
    check_refresh();
}

void Terminal::poll_input() {
    sleep_until(SteadyClock::now(), false);
    clock_.now(real_dots());
    check_refresh();
}

void Terminal::await_key() {
    // The program waits for a key: what it left on the screen is shown now;
    // after that nothing changes until a key or a signal comes (the terminal
    // blinks the cursor and blinking text itself).
    clock_.now(real_dots());
    show_refresh();
    sleep_until(SteadyClock::time_point::max(), true);
    clock_.now(real_dots());
    check_refresh();
}

void Terminal::sleep_until(SteadyClock::time_point deadline, bool until_event) {
    // At least one look at the input, however near the deadline.
    for (bool first = true;; first = false) {
        const auto now = SteadyClock::now();
        if (now >= escape_deadline_) {
            std::vector<TerminalKey> keys;
            decoder_.timeout(keys);
            escape_deadline_ = decoder_.pending() ? now + escape_timeout : SteadyClock::time_point::max();
            type(keys);
            if (until_event && !keys.empty()) return;
        }
        if (!first && now >= deadline) return;
        const auto until = std::min(deadline, escape_deadline_);
        timespec timeout{};
        timespec* timeout_ptr = nullptr;
        if (until != SteadyClock::time_point::max()) {
            const auto ns =
                std::max<std::int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(until - now).count(), 0);
            timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            timeout_ptr = &timeout;
        }
        pollfd fds[2] = {{wake_pipe[0], POLLIN, 0}, {input_open_ ? tty_in : -1, POLLIN, 0}};
        bool event = false;
        if (::ppoll(fds, 2, timeout_ptr, nullptr) > 0) {
            if (fds[0].revents != 0) event = handle_wake();
            if (fds[1].revents != 0) event = read_input() || event;
        }
        if (event && until_event) return;
    }
}

bool Terminal::read_input() {
    char bytes[4096];
    const ssize_t n = ::read(tty_in, bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal has gone: as on a hang-up, the program ends as on Ctrl-Break.
        input_open_ = false;
        ctrl_break();
        return true;
    }
    if (n < 0) return false;
    std::vector<TerminalKey> keys;
    decoder_.feed(std::string_view(bytes, static_cast<std::size_t>(n)), keys);
    escape_deadline_ = decoder_.pending() ? SteadyClock::now() + escape_timeout : SteadyClock::time_point::max();
    type(keys);
    return true;
}

void Terminal::type(const std::vector<TerminalKey>& keys) {
    for (const TerminalKey& key : keys) {
        if (key.kind == TerminalKey::Kind::ctrl_break)
            ctrl_break();
        else
            type_key(key.word);
    }
}

bool Terminal::handle_wake() {
    char drain[64];
    while (::read(wake_pipe[0], drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {}
    bool event = false;
    if (break_signal != 0) {
        break_signal = 0;
        ctrl_break();
        event = true;
    }
    if (continue_signal != 0) {
        continue_signal = 0;
        if (terminal_taken == 2) {
            terminal_taken = 0;
            take_terminal();
            redraw_ = true;
        }
    }
    if (resize_signal != 0) {
        resize_signal = 0;
        geometry_ = read_geometry(geometry_);
        redraw_ = true;
    }
    if (redraw_) show_refresh();
    // A terminal that has gone fails the writes too; its hang-up is the end
    // the program is told of (Ctrl-Break), not the failed write.
    if (!event) {
        if (const std::string error = writer_.error(); !error.empty()) output_failed(error);
    }
    return event;
}

void Terminal::show_refresh() {
    shown_refresh_ = refresh_index(clock_.time());
    ++refreshes_;
    const bool graphics = machine.video_mode == mode_graphics;
    bool changed = redraw_ || !shown_once_ || graphics != shown_graphics_;
    if (graphics) {
        changed = changed || machine.frames_written != shown_frames_written_ || machine.dac != shown_palette_;
        if (!changed) return;
        std::copy(machine.display_memory.begin(), machine.display_memory.end(), screen_.memory.begin());
        if (machine.dac != shown_palette_ || !shown_graphics_ || !shown_once_) {
            shown_palette_ = machine.dac;
            screen_.colours = build_colour_lookup(shown_palette_);
        }
        shown_frames_written_ = machine.frames_written;
    } else {
        changed = changed || machine.cursor_column != screen_.cursor_column ||
                  machine.cursor_row != screen_.cursor_row ||
                  std::memcmp(machine.text.data(), screen_.text.data(), sizeof screen_.text) != 0;
        if (!changed) return;
        screen_.text = machine.text;
        screen_.cursor_column = machine.cursor_column;
        screen_.cursor_row = machine.cursor_row;
    }
    screen_.graphics = graphics;
    screen_.geometry = geometry_;
    screen_.redraw = redraw_;
    writer_.submit(screen_);
    redraw_ = false;
    shown_once_ = true;
    shown_graphics_ = graphics;
}

// --- The program's outputs and its end ----------------------------------------------------------------

void Terminal::text_screen_waits() {
    if (!outputs.active()) return;
    if (const std::string error = outputs.text_screen(machine); !error.empty()) output_failed(error);
}

void Terminal::frame_written() {
    if (!outputs.active()) return;
    const std::string error =
        outputs.frame(machine.frames_written - 1, clock_.time(), machine.display_memory.data(), machine.dac);
    if (!error.empty()) output_failed(error);
}

void Terminal::leave_terminal() {
    writer_.stop();
    give_back_terminal();
    // What the program wrote to standard output meanwhile, now on the normal screen.
    std::fflush(stdout);
    if (held_stdout >= 0) {
        ::dup2(held_stdout, STDOUT_FILENO);
        ::close(held_stdout);
        held_stdout = -1;
        if (stdout_capture >= 0) {
            char buffer[4096];
            ssize_t n = 0;
            ::lseek(stdout_capture, 0, SEEK_SET);
            while ((n = ::read(stdout_capture, buffer, sizeof buffer)) > 0)
                write_all_blocking(STDOUT_FILENO, buffer, static_cast<std::size_t>(n));
            ::close(stdout_capture);
            stdout_capture = -1;
        }
    }
}

void Terminal::output_failed(const std::string& error) {
    outputs.abort();
    leave_terminal();
    std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
    std::exit(1);
}

void Terminal::end_program(int code) {
    std::fflush(stdout);
    if (outputs.active()) {
        if (const std::string error = outputs.finish(); !error.empty()) output_failed(error);
    }
    leave_terminal();
    if (options_.stats) print_stats();
    std::exit(code);
}

const char* style_name(const PictureStyle& style) {
    switch (style.kind) {
    case PictureKind::sixel: return "sixel pixels";
    case PictureKind::kitty: return "kitty pixels";
    case PictureKind::symbols: break;
    }
    switch (style.colours) {
    case SymbolColours::truecolour: return "symbols in 24-bit colour";
    case SymbolColours::indexed_256: return "symbols in 256 colours";
    case SymbolColours::indexed_16: return "symbols in 16 colours";
    }
    return "symbols";
}

void Terminal::print_stats() {
    const double wall = std::chrono::duration<double>(SteadyClock::now() - epoch_).count();
    const ProcessorTime cpu = processor_time();
    const Writer::Stats s = writer_.stats();
    const auto count = [](std::uint64_t n) { return static_cast<unsigned long long>(n); };
    std::fprintf(stderr,
                 "kalvorin: %.2f s, %llu refreshes (%llu looked at), %llu frames written, %llu shown, %llu dropped; "
                 "%llu bytes to the terminal (%.0f bytes/s); %s, %dx%d cells of %dx%d pixels\n",
                 wall, count(static_cast<std::uint64_t>(refresh_index(clock_.time()) + 1)), count(refreshes_),
                 count(machine.frames_written), count(s.frames_shown), count(s.frames_dropped), count(s.bytes),
                 wall > 0 ? static_cast<double>(s.bytes) / wall : 0.0, style_name(writer_.style()), geometry_.columns,
                 geometry_.rows, geometry_.cell_width, geometry_.cell_height);
    std::fprintf(stderr,
                 "kalvorin: %llu screens encoded %.4f ms mean (%.4f max), written %.4f ms mean (%.4f max); "
                 "CPU %.2f s user + %.2f s system = %.1f%%\n",
                 count(s.encode.count), s.encode.mean_ms(), s.encode.max_ms(), s.write.mean_ms(), s.write.max_ms(),
                 cpu.user, cpu.system, wall > 0 ? 100.0 * (cpu.user + cpu.system) / wall : 0.0);
}

// --- Choosing what the terminal can show ----------------------------------------------------------------

// Asks the terminal about itself (graphics, cell size) and waits a moment
// for the answers; a terminal that does not answer is taken to have nothing.
// Whatever else arrives meanwhile (keys typed) is kept for the key decoder.
TerminalAnswers ask_terminal(bool ask_graphics, std::string& received) {
    std::string query;
    if (ask_graphics) query += "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
    query += "\x1b[16t\x1b[c";
    write_all_blocking(tty_out, query.data(), query.size());
    const auto deadline = SteadyClock::now() + answer_timeout;
    TerminalAnswers answers;
    while (!answers.device_attributes) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
        if (left <= 0) break;
        pollfd p{tty_in, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char bytes[1024];
        const ssize_t n = ::read(tty_in, bytes, sizeof bytes);
        if (n <= 0) break;
        received.append(bytes, static_cast<std::size_t>(n));
        answers = parse_answers(received);
    }
    return answers;
}

bool standard_streams_are_terminal() { return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1; }

bool term_can_place_characters(const char* term) {
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

bool terminal_available() { return standard_streams_are_terminal() && term_can_place_characters(std::getenv("TERM")); }

int run_terminal(const Options& options) {
    if (!standard_streams_are_terminal()) {
        std::fprintf(stderr,
                     "kalvorin: the terminal front end needs a terminal on standard input and output; "
                     "--headless runs without one\n");
        return 1;
    }
    const char* term = std::getenv("TERM");
    if (!term_can_place_characters(term)) {
        std::fprintf(stderr,
                     "kalvorin: the terminal (TERM=%s) cannot place characters on its screen; "
                     "--headless runs without one\n",
                     term == nullptr ? "" : term);
        return 1;
    }
    // Standard output is the terminal the demo is drawn in: a recording or a
    // text dump sent there would be drawn over it.
    for (const auto& [option, path] :
         {std::pair{"--record", &options.record}, std::pair{"--dump-text", &options.dump_text}})
        if (*path == standard_output_name) {
            std::fprintf(stderr, "kalvorin: %s - would write into the terminal the demo is shown in; give it a file\n",
                         option);
            return 2;
        }
    Outputs outputs;
    if (const std::string error = outputs.open(options.dump_frames, options.dump_text, options.record);
        !error.empty()) {
        std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
        return 1;
    }

    // The terminal, opened again for writing on its own: its writes can then
    // wait without blocking (and without changing standard output's mode,
    // which the shell shares).
    tty_in = STDIN_FILENO;
    if (const char* name = ::ttyname(STDOUT_FILENO))
        tty_out = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty_out < 0) tty_out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (tty_out < 0 || ::tcgetattr(tty_in, &saved_mode) != 0 || ::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        std::fprintf(stderr, "kalvorin: cannot use the terminal (%s)\n", std::strerror(errno));
        return 1;
    }
    install_signals();
    std::atexit(restore_at_exit);
    if (!take_terminal()) {
        std::fprintf(stderr, "kalvorin: cannot set the terminal's mode (%s)\n", std::strerror(errno));
        return 1;
    }

    // What the terminal can show.
    std::string early_input;
    const Environment environment = process_environment();
    const TerminalAnswers answers = ask_terminal(asks_for_graphics(options.terminal_mode, environment), early_input);
    // The cell's size: as the terminal's size in pixels gives it, else as
    // the terminal answered, else a common 10x20.
    TerminalGeometry cells;
    if (answers.cell_width > 0 && answers.cell_height > 0) {
        cells.cell_width = answers.cell_width;
        cells.cell_height = answers.cell_height;
    }
    const TerminalGeometry geometry = read_geometry(cells);
    const PictureStyle style = choose_picture_style(options.terminal_mode, environment, answers);

    Terminal terminal(options, outputs, style, geometry);

    // Standard output is held back until the terminal is put back.
    std::fflush(stdout);
    terminal.held_stdout = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    terminal.stdout_capture = ::memfd_create("kalvorin-stdout", MFD_CLOEXEC);
    if (terminal.held_stdout < 0 || terminal.stdout_capture < 0 || ::dup2(terminal.stdout_capture, STDOUT_FILENO) < 0) {
        give_back_terminal();
        std::fprintf(stderr, "kalvorin: cannot hold standard output back (%s)\n", std::strerror(errno));
        return 1;
    }

    power_on(terminal, options.heap_bytes);
    terminal.start();
    terminal.type_early(early_input);  // keys typed while the terminal was being asked
    kalvorin::run_demo();
    terminal.end_program(0);
}

}  // namespace kalvorin::front_ends
