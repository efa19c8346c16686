#include "front_ends/terminal/terminal_input.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace kalvorin::front_ends {

namespace {

// How long an Esc waits for the rest of an escape sequence.
constexpr std::int64_t escape_timeout_ns = 100'000'000;

}  // namespace

std::vector<TerminalKey> TerminalInput::feed(std::string_view bytes) {
    std::vector<TerminalKey> keys;
    decoder_.feed(bytes, keys);
    escape_deadline_ = decoder_.pending() ? pacer_.real_now() + escape_timeout_ns : never;
    return keys;
}

TerminalInput::Taken TerminalInput::wait(std::int64_t deadline) {
    Taken taken;
    const std::int64_t now = pacer_.real_now();
    if (now >= escape_deadline_) {
        decoder_.timeout(taken.keys);
        escape_deadline_ = decoder_.pending() ? now + escape_timeout_ns : never;
    }
    const std::int64_t until = taken.keys.empty() ? std::min(deadline, escape_deadline_) : now;
    timespec timeout{};
    timespec* timeout_ptr = nullptr;
    if (until != never) {
        const std::int64_t ns = std::max<std::int64_t>(until - now, 0);
        timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timeout_ptr = &timeout;
    }
    pollfd fds[2] = {{session_.wake_input(), POLLIN, 0}, {open_ ? session_.input() : -1, POLLIN, 0}};
    if (::ppoll(fds, 2, timeout_ptr, nullptr) <= 0) return taken;
    if (fds[0].revents != 0) {
        taken.woken = true;
        taken.events = session_.take_events();
    }
    if (fds[1].revents != 0) {
        char bytes[4096];
        const ssize_t n = ::read(session_.input(), bytes, sizeof bytes);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
            open_ = false;
            taken.gone = true;
        } else if (n > 0) {
            taken.read = true;
            const std::vector<TerminalKey> keys = feed(std::string_view(bytes, static_cast<std::size_t>(n)));
            taken.keys.insert(taken.keys.end(), keys.begin(), keys.end());
        }
    }
    return taken;
}

}  // namespace kalvorin::front_ends
