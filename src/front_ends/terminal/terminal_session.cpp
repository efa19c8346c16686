#include "front_ends/terminal/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kalvorin::front_ends {

namespace {

// What takes the terminal: the alternate screen, no wrapping, the cursor
// hidden and a steady underline where it shows, black, cleared.
constexpr char enter_sequence[] = "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[3 q\x1b[0;40m\x1b[2J";
// What puts it back: the end of any string a write was cut off in (ST),
// attributes reset, wrapping and the cursor's usual shape back, the normal
// screen, the cursor shown.
constexpr char restore_sequence[] = "\x1b\\\x1b[0m\x1b[?7h\x1b[0 q\x1b[?1049l\x1b[?25h";

constexpr int fatal_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int noted_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGCONT};
// The other signals whose default action ends the process (the real-time
// ones, SIGRTMIN to SIGRTMAX, besides): where that is still what they do, the
// terminal is put back first.
constexpr int ending_signals[] = {SIGQUIT, SIGTRAP, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM, SIGSTKFLT,
                                  SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};

// Calls `act` with each signal that ends the process by default and is not
// one of those above.
template <typename Act>
void for_each_ending_signal(Act act) {
    for (int s : ending_signals) act(s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) act(s);
}

// The session the signal handlers act on.
TerminalSession* live_session = nullptr;

// Writes everything (async-signal-safe), waiting for a terminal that takes
// nothing for up to a second at a time.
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

std::string failure(const char* what) { return std::string(what) + " (" + std::strerror(errno) + ")"; }

}  // namespace

TerminalSession::~TerminalSession() {
    if (live_session == this) {
        give_back();
        struct sigaction default_action {};
        default_action.sa_handler = SIG_DFL;
        sigemptyset(&default_action.sa_mask);
        for (int s : noted_signals) sigaction(s, &default_action, nullptr);
        sigaction(SIGTSTP, &default_action, nullptr);
        for (int s : fatal_signals) sigaction(s, &previous_fatal_[s], nullptr);
        for_each_ending_signal([this](int s) {
            if (ending_handled_[s] != 0) sigaction(s, &previous_fatal_[s], nullptr);
        });
        live_session = nullptr;
    }
    for (int fd : {output_, terminal_output_, null_output_, wake_[0], wake_[1]})
        if (fd >= 0) ::close(fd);
}

std::string TerminalSession::open() {
    // The terminal, opened again for writing on its own: its writes can then
    // wait without blocking (and without changing standard output's mode,
    // which the shell shares).
    input_ = STDIN_FILENO;
    if (const char* name = ::ttyname(STDOUT_FILENO))
        output_ = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (output_ < 0) output_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (output_ < 0 || ::tcgetattr(input_, &saved_mode_) != 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        return failure("cannot use the terminal");
    terminal_output_ = ::fcntl(output_, F_DUPFD_CLOEXEC, 3);
    null_output_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    live_session = this;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = on_signal;
    for (int s : noted_signals) sigaction(s, &action, nullptr);
    action.sa_handler = on_stop;
    sigaction(SIGTSTP, &action, nullptr);
    struct sigaction fatal {};
    sigemptyset(&fatal.sa_mask);
    fatal.sa_handler = on_fatal;
    for (int s : fatal_signals) sigaction(s, &fatal, &previous_fatal_[s]);
    // The rest only where they still end the process: one the process
    // ignores (SIGPIPE, where the outputs report a failed write) or handles
    // (a profiler's SIGPROF) is left as it is.
    for_each_ending_signal([this, &fatal](int s) {
        if (sigaction(s, nullptr, &previous_fatal_[s]) == 0 && previous_fatal_[s].sa_handler == SIG_DFL &&
            (previous_fatal_[s].sa_flags & SA_SIGINFO) == 0)
            ending_handled_[s] = sigaction(s, &fatal, nullptr) == 0;
    });
    static bool exit_handler = false;
    if (!exit_handler) exit_handler = std::atexit(at_exit) == 0;
    return "";
}

bool TerminalSession::enter_raw_mode() {
    termios raw = saved_mode_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(input_, TCSADRAIN, &raw) != 0) return false;
    taken_ = 1;
    write_all_blocking(output_, enter_sequence, sizeof enter_sequence - 1);
    return true;
}

std::string TerminalSession::take() { return enter_raw_mode() ? "" : failure("cannot set the terminal's mode"); }

bool TerminalSession::restore_terminal() {
    if (taken_ == 0) return false;
    taken_ = 0;
    write_all_blocking(output_, restore_sequence, sizeof restore_sequence - 1);
    ::tcsetattr(input_, TCSADRAIN, &saved_mode_);
    return true;
}

void TerminalSession::silence_output() {
    if (null_output_ >= 0 && terminal_output_ >= 0) ::dup2(null_output_, output_);
}

void TerminalSession::restore_output() {
    if (terminal_output_ >= 0) ::dup2(terminal_output_, output_);
}

std::string TerminalSession::hold_standard_output() {
    std::fflush(stdout);
    held_stdout_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    stdout_capture_ = ::memfd_create("kalvorin-stdout", MFD_CLOEXEC);
    if (held_stdout_ < 0 || stdout_capture_ < 0 || ::dup2(stdout_capture_, STDOUT_FILENO) < 0)
        return failure("cannot hold standard output back");
    return "";
}

void TerminalSession::give_back() {
    restore_terminal();
    // What the program wrote to standard output meanwhile, now on the normal screen.
    std::fflush(stdout);
    if (held_stdout_ < 0) return;
    ::dup2(held_stdout_, STDOUT_FILENO);
    ::close(held_stdout_);
    held_stdout_ = -1;
    if (stdout_capture_ < 0) return;
    char buffer[4096];
    ssize_t n = 0;
    ::lseek(stdout_capture_, 0, SEEK_SET);
    while ((n = ::read(stdout_capture_, buffer, sizeof buffer)) > 0)
        write_all_blocking(STDOUT_FILENO, buffer, static_cast<std::size_t>(n));
    ::close(stdout_capture_);
    stdout_capture_ = -1;
}

void TerminalSession::wake() const {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
}

TerminalSession::Events TerminalSession::take_events() {
    char drain[64];
    while (::read(wake_[0], drain, sizeof drain) == static_cast<ssize_t>(sizeof drain)) {}
    Events events;
    if (ctrl_break_ != 0) {
        ctrl_break_ = 0;
        events.ctrl_break = true;
    }
    if (continued_ != 0) {
        continued_ = 0;
        if (taken_ == 2) {
            taken_ = 0;
            restore_output();
            events.taken_again = enter_raw_mode();
        }
    }
    if (resized_ != 0) {
        resized_ = 0;
        events.resized = true;
    }
    return events;
}

TerminalGeometry TerminalSession::geometry(const TerminalGeometry& known, std::string* unbelievable) const {
    winsize ws{};
    if (::ioctl(output_, TIOCGWINSZ, &ws) != 0) return known;
    return window_geometry(known, ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel, unbelievable);
}

void TerminalSession::write_all(std::string_view data) const { write_all_blocking(output_, data.data(), data.size()); }

// --- The signals ------------------------------------------------------------------------------------

// Ctrl-Break (SIGINT, SIGTERM, SIGHUP), a new size (SIGWINCH), going on
// after a stop (SIGCONT): noted, and the front end woken.
void TerminalSession::on_signal(int signal) {
    TerminalSession* session = live_session;
    if (session == nullptr) return;
    const int saved = errno;
    if (signal == SIGWINCH)
        session->resized_ = 1;
    else if (signal == SIGCONT)
        session->continued_ = 1;
    else
        session->ctrl_break_ = 1;
    session->wake();
    errno = saved;
}

// Ctrl-Z from outside (the terminal's own Ctrl-Z is a key): the terminal is
// put back before the process stops, and taken again when it continues.
void TerminalSession::on_stop(int) {
    const int saved = errno;
    if (TerminalSession* session = live_session; session != nullptr && session->restore_terminal()) {
        session->silence_output();
        session->taken_ = 2;
    }
    ::kill(::getpid(), SIGSTOP);
    errno = saved;
}

// A fatal signal, or another that ends the process: the terminal is put
// back, then the signal does what it did before (a sanitizer's report, a
// core dump, the end by that signal), once the handler returns and it is no
// longer blocked.
void TerminalSession::on_fatal(int signal) {
    if (TerminalSession* session = live_session; session != nullptr) {
        if (session->restore_terminal()) session->silence_output();
        sigaction(signal, &session->previous_fatal_[signal], nullptr);
    } else {
        std::signal(signal, SIG_DFL);
    }
    ::raise(signal);
}

void TerminalSession::at_exit() {
    if (TerminalSession* session = live_session; session != nullptr) session->restore_terminal();
}

}  // namespace kalvorin::front_ends
