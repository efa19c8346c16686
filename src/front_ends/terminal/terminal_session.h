// The terminal as a run holds it: standard input in raw mode for the keys,
// the terminal opened anew for writing, its alternate screen, the signals,
// and standard output held back.
//
// Every way out puts the terminal back as it was found: the program's end
// with any exit code, Ctrl-Break, a run-time error and a failed output
// (give_back, from the front end's put_back), a fatal signal (its handler,
// before the signal does what it did before), the process's exit by another
// path (an atexit handler), and a stop from outside (SIGTSTP: given back
// before the process stops, taken again when it continues). What the program
// writes to standard output meanwhile (a run-time error's report) is kept
// and written after the terminal is given back, on the normal screen.
//
// After a fatal signal or a stop has given the terminal back, what is still
// written to output() (by a writer thread that runs on while the signal's
// earlier handler reports, or until the stop takes effect) goes nowhere, so
// that nothing is drawn over the normal screen; a continue brings the
// terminal back to output() before taking it again.
//
// Every other signal whose default action ends the process (SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, the real-time signals...) puts the
// terminal back as a fatal signal does and then ends the process as that
// signal does, where that is what it does when the terminal is taken; one
// that the process ignores or handles is left so.
//
// Ctrl-Break's signals (SIGINT, SIGTERM, SIGHUP), a new size (SIGWINCH) and
// the continue after a stop (SIGCONT) are noted and wake the front end's
// wait (wake_input); take_events says which came.
//
// One session at a time: the signal handlers reach it through a pointer of
// the session's own file.
#pragma once

#include <termios.h>

#include <csignal>
#include <string>
#include <string_view>

#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

class TerminalSession {
public:
    TerminalSession() = default;
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Opens the terminal for writing, reads its mode and installs the signal
    // handlers. Returns "" or what went wrong, for a line on standard error.
    std::string open();

    // Raw mode (every key as its bytes, nothing echoed, no signal keys) and
    // the alternate screen, the cursor hidden. Returns "" or what went wrong.
    std::string take();

    // Standard output goes to a memory file until give_back. Returns "" or
    // what went wrong.
    std::string hold_standard_output();

    // Puts the terminal back (the normal screen, the cursor, its mode), then
    // writes what standard output was given meanwhile. Once is enough.
    void give_back();

    int input() const { return input_; }         // standard input
    int output() const { return output_; }       // the terminal, for writing (non-blocking)
    int wake_input() const { return wake_[0]; }  // readable after a signal or wake()

    // Wakes the front end's wait (from any thread).
    void wake() const;

    // What the signals said since the last look; the wake input is drained.
    // After a continue the terminal is taken again (taken_again): the front
    // end draws the whole screen.
    struct Events {
        bool ctrl_break = false;
        bool resized = false;
        bool taken_again = false;
    };
    Events take_events();

    // The terminal's size in cells, and its cells' size from its window's
    // pixels where it tells them and they make a cell a picture is drawn for
    // (believable_cell); the rest as `known`. Where the pixels make another
    // cell, `unbelievable` (if given) is set to the line that says so.
    TerminalGeometry geometry(const TerminalGeometry& known, std::string* unbelievable = nullptr) const;

    // Writes all of `data` to the terminal, waiting for it to take them (up
    // to a second at a time, then given up).
    void write_all(std::string_view data) const;

private:
    bool restore_terminal();  // async-signal-safe; whether the terminal was taken
    bool enter_raw_mode();
    void silence_output();  // async-signal-safe: output() goes nowhere
    void restore_output();  // output() is the terminal again

    static void on_signal(int signal);
    static void on_stop(int signal);
    static void on_fatal(int signal);
    static void at_exit();

    int input_ = -1;
    int output_ = -1;
    int terminal_output_ = -1;  // the terminal, kept while output() goes nowhere
    int null_output_ = -1;      // nowhere: /dev/null
    termios saved_mode_{};
    int wake_[2] = {-1, -1};
    volatile std::sig_atomic_t taken_ = 0;  // 1: taken; 2: given back for a stop, to be taken again
    volatile std::sig_atomic_t ctrl_break_ = 0;
    volatile std::sig_atomic_t resized_ = 0;
    volatile std::sig_atomic_t continued_ = 0;
    struct sigaction previous_fatal_[NSIG] = {};  // by signal number
    bool ending_handled_[NSIG] = {};              // the session's handler was installed
    int held_stdout_ = -1;                        // what standard output was
    int stdout_capture_ = -1;                     // where it goes meanwhile
};

}  // namespace kalvorin::front_ends
