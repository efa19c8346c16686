// The reading end of a FIFO for a test whose output goes into it, read on a
// thread of its own, in a way that cannot hang the test: the end is opened
// without blocking (opening it blocks until a writer comes) and held open
// until take(), so that no writer's open blocks either, and take() waits for
// the end of what was written for a few seconds at most after the writer is
// done. A writer that never came (the output went to another file, or a new
// file replaced the FIFO) or that still holds the FIFO open fails the test
// there and then, with the reason.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace kalvorin::testing {

class FifoReader {
public:
    explicit FifoReader(const std::filesystem::path& fifo)
        : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
        if (fd_ >= 0) thread_ = std::thread([this] { read_on(); });
    }
    ~FifoReader() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool opened() const { return fd_ >= 0; }

    // Once every writer is done: everything written into the FIFO, or nothing
    // and the reason in `error` when no writer came, or when one still holds
    // it open `patience` later.
    std::optional<std::string> take(std::string& error, std::chrono::milliseconds patience = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!ended_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (!opened()) {
            error = "the test could not open the FIFO's reading end";
            return std::nullopt;
        }
        // What came after the thread last looked, and whether a writer
        // still holds the FIFO.
        drain();
        pollfd p{fd_, POLLIN, 0};
        const bool held = ::poll(&p, 1, 0) >= 0 && !(p.revents & POLLHUP);
        if (!writer_came_)
            error = "nothing opened the FIFO for writing";
        else if (held)
            error = "a writer still held the FIFO open after the run";
        else
            return bytes_;
        return std::nullopt;
    }

private:
    // Linux's poll on a FIFO says nothing until a writer has come, then
    // POLLIN while there is something to read and POLLHUP once no writer
    // holds it; a writer that comes again takes POLLHUP back.
    void read_on() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (drain() == 0 && (p.revents & POLLHUP)) {
                writer_came_ = true;
                ended_ = true;
                // Nothing more unless a writer comes again: wait for it
                // without spinning.
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }

    // Reads what there is; returns how many bytes.
    std::size_t drain() {
        char buffer[65536];
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            writer_came_ = true;
            ended_ = false;
            bytes_.append(buffer, static_cast<std::size_t>(n));
            got += static_cast<std::size_t>(n);
        }
        return got;
    }

    int fd_;
    std::thread thread_;
    std::atomic<bool> stop_{false}, writer_came_{false}, ended_{false};
    std::string bytes_;  // the thread's until it has been joined
};

}  // namespace kalvorin::testing
