/*
 * Runs the thread that turns screens into terminal output. submit() leaves a screen in the single
 * slot pending_, and run() copies it out, encodes it without holding the mutex and passes the
 * bytes to write_out(). The mutex guards the slot, stopping_, error_ and stats_; the encoder and
 * painter do their drawing on the writer's thread alone. stop() has to wake that thread from two
 * places: the condition variable, and a poll on a full terminal, which the pipe interrupts.
 */
#include "front_ends/terminal/terminal_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace kalvorin::front_ends {

using SteadyClock = std::chrono::steady_clock;

TerminalWriter::TerminalWriter(PictureStyle style, const std::vector<std::string>& environment, int output,
                               std::function<void()> on_failure)
    : encoder_(style, environment), output_(output), on_failure_(std::move(on_failure)) {}

TerminalWriter::~TerminalWriter() { stop(); }

void TerminalWriter::start() {
    if (::pipe2(stop_pipe_, O_CLOEXEC) != 0) stop_pipe_[0] = stop_pipe_[1] = -1;
    thread_ = std::thread([this] { run(); });
}

void TerminalWriter::submit(const TerminalScreen& screen) {
    {
        std::lock_guard lock(mutex_);
        // A frame replaced by itself (drawn again) is not lost.
        if (has_pending_ && pending_.graphics && !(screen.graphics && screen.frame == pending_.frame))
            ++stats_.frames_dropped;
        // Read before the slot is overwritten, since the new screen may not ask for the redraw
        // itself.
        const bool redraw = has_pending_ && pending_.redraw;
        pending_ = screen;
        pending_.redraw = pending_.redraw || redraw;
        has_pending_ = true;
    }
    ready_.notify_one();
}

void TerminalWriter::stop() {
    // Covers a second call, the destructor after an explicit stop(), and a writer that was never
    // started.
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
    // The pipe is closed only after the join, because the thread may still be polling it.
    thread_.join();
    for (int& fd : stop_pipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

std::string TerminalWriter::error() {
    std::lock_guard lock(mutex_);
    return error_;
}

TerminalWriter::Stats TerminalWriter::stats() {
    std::lock_guard lock(mutex_);
    return stats_;
}

void TerminalWriter::run() {
    TerminalScreen screen;
    bool showing_graphics = false;
    bool first = true;
    std::string out;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || has_pending_; });
            if (stopping_) return;
            // Copied so that submit() can refill the slot during a slow write.
            screen = pending_;
            has_pending_ = false;
        }
        const auto start = SteadyClock::now();
        out.clear();
        const bool synchronized = encoder_.style().synchronized;
        if (synchronized) out += "\x1b[?2026h";
        // Switching between text and graphics overwrites the terminal, so neither encoder's memory
        // of it holds any more.
        if (first || screen.redraw || screen.graphics != showing_graphics) {
            painter_.invalidate();
            encoder_.invalidate();
            // Text needs no clearing here: the invalidated painter does its own.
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
        if (synchronized) out += "\x1b[?2026l";
        const auto encoded = SteadyClock::now();
        const bool complete = write_out(out);
        {
            std::lock_guard lock(mutex_);
            stats_.encode.add(encoded - start);
            stats_.write.add(SteadyClock::now() - encoded);
            if (complete) {
                ++stats_.screens_written;
                // Frame 0 is the graphics mode's screen before the program
                // has written a frame into it.
                if (screen.graphics && screen.frame != 0 && screen.frame != last_frame_shown_) {
                    ++stats_.frames_shown;
                    last_frame_shown_ = screen.frame;
                }
            }
            // Ends the thread after a failed write, or after one broken off by stop().
            if (!error_.empty() || stopping_) return;
        }
    }
}

bool TerminalWriter::write_out(const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // The terminal may take only part of the data, so the loop continues from done.
        const ssize_t n = ::write(output_, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            std::lock_guard lock(mutex_);
            stats_.bytes += static_cast<std::uint64_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Waits without a timeout for room in the terminal or the stop byte. If the pipe could
            // not be made, only the output is polled and p[1].revents stays 0.
            pollfd p[2] = {{output_, POLLOUT, 0}, {stop_pipe_[0], POLLIN, 0}};
            if (::poll(p, stop_pipe_[0] >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return fail("poll");
            if (p[1].revents != 0) return false;  // stopped mid-write
            continue;
        }
        return fail("write");
    }
    return true;
}

bool TerminalWriter::fail(const char* what) {
    // Saved first, since later calls may change errno.
    const int e = errno;
    {
        std::lock_guard lock(mutex_);
        error_ = std::string("cannot write to the terminal (") + what + ": " + std::strerror(e) + ")";
    }
    // Called with the mutex released, so the callback may call error() or stats(). It must not
    // call stop(), which would have this thread join itself.
    if (on_failure_) on_failure_();
    return false;
}

}  // namespace kalvorin::front_ends
