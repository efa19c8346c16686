// The terminal's writer, writing to a pipe in place of the terminal: the
// hand-over that drops the oldest frame not yet taken (and keeps the redraw it
// asked for), its counts, a write that fails, and a stop in the middle of a
// write to a terminal that takes nothing.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <future>

#include "front_ends/terminal/terminal_writer.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;
namespace {

const std::vector<std::string> environment = {"TERM=xterm-256color"};
const TerminalGeometry terminal{80, 25, 10, 20};

// A pipe of one page in place of the terminal, its writing end non-blocking
// as the terminal's is.
struct Pipe {
    int read_end = -1, write_end = -1;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        read_end = fds[0];
        write_end = fds[1];
        ::fcntl(write_end, F_SETFL, O_NONBLOCK);
        ::fcntl(write_end, F_SETPIPE_SZ, 4096);
    }
    ~Pipe() {
        for (int fd : {read_end, write_end})
            if (fd >= 0) ::close(fd);
    }
    // Waits until something can be read.
    bool readable(int timeout_ms) const {
        pollfd p{read_end, POLLIN, 0};
        return ::poll(&p, 1, timeout_ms) == 1;
    }
    // Reads what is there now.
    std::string read_some() const {
        char buffer[65536];
        const ssize_t n = ::read(read_end, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
};

// A frame of every colour of a grey ramp in noise: its sixel image is far
// larger than the pipe, so the writer waits in the middle of it.
TerminalScreen noisy_frame() {
    TerminalScreen s;
    s.graphics = true;
    s.frame = 1;
    s.geometry = terminal;
    std::uint32_t x = 12345;
    for (std::uint8_t& pixel : s.memory) {
        x = x * 1103515245u + 12345u;
        pixel = static_cast<std::uint8_t>(x >> 16);
    }
    for (int i = 0; i < 256; ++i)
        s.colours[static_cast<std::size_t>(i)] = 0xFF000000u | 0x010101u * static_cast<std::uint32_t>(i);
    return s;
}

// Frame `frame`, of one colour, 0xFFRRGGBB.
TerminalScreen plain_frame(std::uint32_t colour, bool redraw, std::uint64_t frame) {
    TerminalScreen s;
    s.graphics = true;
    s.frame = frame;
    s.geometry = terminal;
    s.colours.fill(colour);
    s.redraw = redraw;
    return s;
}

PictureStyle sixel_style() {
    PictureStyle style;
    style.kind = PictureKind::sixel;
    return style;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(TerminalWriter, DropsTheFrameNotYetTakenAndKeepsItsRedraw) {
    Pipe pipe;
    ASSERT_GE(pipe.write_end, 0);
    TerminalWriter writer(sixel_style(), environment, pipe.write_end, nullptr);
    writer.start();
    writer.submit(noisy_frame());
    // The writer has taken the first frame once its bytes come; it then waits
    // for the pipe, which nobody reads yet.
    ASSERT_TRUE(pipe.readable(10'000));
    writer.submit(plain_frame(0xFFFF0000u, true, 2));   // red, after a resize: dropped for the next
    writer.submit(plain_frame(0xFF00FF00u, false, 3));  // green
    std::string written;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer.stats().screens_written < 2 && std::chrono::steady_clock::now() < deadline)
        if (pipe.readable(100)) written += pipe.read_some();
    while (pipe.readable(0)) written += pipe.read_some();

    const TerminalWriter::Stats stats = writer.stats();
    EXPECT_EQ(stats.screens_written, 2u);
    EXPECT_EQ(stats.frames_shown, 2u);
    EXPECT_EQ(stats.frames_dropped, 1u);
    EXPECT_EQ(stats.encode.count, 2u);
    EXPECT_EQ(stats.bytes, written.size());
    EXPECT_TRUE(writer.error().empty());
    // Two whole sixel images: the noise and the green frame (colour register
    // 0 at 0%, 100%, 0% in RGB), not the red one.
    EXPECT_EQ(occurrences(written, "\x1bP"), 2u);
    EXPECT_EQ(occurrences(written, "\x1b\\"), 2u);
    EXPECT_NE(written.find("#0;2;0;100;0"), std::string::npos);
    EXPECT_EQ(written.find("#0;2;100;0;0"), std::string::npos);
    // The screen is cleared for the first frame and, for the dropped frame's
    // redraw, for the green one.
    EXPECT_EQ(occurrences(written, "\x1b[2J"), 2u);
    writer.stop();
}

TEST(TerminalWriter, StopsInTheMiddleOfAWriteTheTerminalDoesNotTake) {
    Pipe pipe;
    ASSERT_GE(pipe.write_end, 0);
    TerminalWriter writer(sixel_style(), environment, pipe.write_end, nullptr);
    writer.start();
    writer.submit(noisy_frame());
    ASSERT_TRUE(pipe.readable(10'000));
    writer.stop();  // the pipe is full and nobody reads it: the write is broken off
    const TerminalWriter::Stats stats = writer.stats();
    EXPECT_EQ(stats.screens_written, 0u);
    EXPECT_EQ(stats.frames_shown, 0u);
    EXPECT_GT(stats.bytes, 0u);
    EXPECT_TRUE(writer.error().empty()) << "a stop is no failure";
}

// Reads what the writer writes until it has written `screens` screens.
std::string read_screens(TerminalWriter& writer, const Pipe& pipe, std::uint64_t screens) {
    std::string written;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (writer.stats().screens_written < screens && std::chrono::steady_clock::now() < deadline)
        if (pipe.readable(100)) written += pipe.read_some();
    while (pipe.readable(0)) written += pipe.read_some();
    return written;
}

// Where the terminal knows synchronized updates, each screen is one: it
// begins with mode 2026 set and ends with it reset; elsewhere neither is sent.
TEST(TerminalWriter, WritesEachScreenAsOneSynchronizedUpdateWhereTheTerminalKnowsThem) {
    for (const bool synchronized : {true, false}) {
        SCOPED_TRACE(synchronized);
        Pipe pipe;
        ASSERT_GE(pipe.write_end, 0);
        PictureStyle style = sixel_style();
        style.synchronized = synchronized;
        TerminalWriter writer(style, environment, pipe.write_end, nullptr);
        writer.start();
        writer.submit(plain_frame(0xFFFF0000u, false, 1));
        std::string written = read_screens(writer, pipe, 1);
        writer.submit(plain_frame(0xFF00FF00u, false, 2));
        written += read_screens(writer, pipe, 2);
        writer.stop();
        if (synchronized) {
            EXPECT_EQ(written.rfind("\x1b[?2026h", 0), 0u);
            EXPECT_EQ(written.size() - written.rfind("\x1b[?2026l"), 8u);
            EXPECT_EQ(occurrences(written, "\x1b[?2026h"), 2u);
            EXPECT_EQ(occurrences(written, "\x1b[?2026l"), 2u);
            EXPECT_LT(written.find("\x1b[?2026l"), written.find("#0;2;0;100;0"))
                << "the second frame in the first update";
        } else {
            EXPECT_EQ(written.find("2026"), std::string::npos);
        }
    }
}

// A frame handed over again (the terminal resized or taken again: a redraw)
// is drawn again, but shown once, and the graphics screen before the first
// frame (frame 0) is no frame: frames shown never exceed frames written. A
// frame replaced before the writer took it by itself drawn again is not
// dropped.
TEST(TerminalWriter, CountsAFrameDrawnAgainAsShownOnce) {
    Pipe pipe;
    ASSERT_GE(pipe.write_end, 0);
    TerminalWriter writer(sixel_style(), environment, pipe.write_end, nullptr);
    writer.start();
    writer.submit(plain_frame(0xFF000000u, true, 0));  // the mode's screen before the first frame
    read_screens(writer, pipe, 1);
    writer.submit(noisy_frame());  // frame 1, larger than the pipe: the writer waits in it
    ASSERT_TRUE(pipe.readable(10'000));
    writer.submit(plain_frame(0xFFFF0000u, false, 2));
    writer.submit(plain_frame(0xFFFF0000u, true, 2));  // frame 2 again, resized
    read_screens(writer, pipe, 3);
    writer.submit(plain_frame(0xFFFF0000u, true, 2));  // and again, once it was written
    read_screens(writer, pipe, 4);
    const TerminalWriter::Stats stats = writer.stats();
    writer.stop();
    EXPECT_EQ(stats.screens_written, 4u);
    EXPECT_EQ(stats.frames_shown, 2u);  // frames 1 and 2, of the 2 written
    EXPECT_EQ(stats.frames_dropped, 0u);
}

TEST(TerminalWriter, SaysWhyAWriteFailedAndCallsBack) {
    Pipe pipe;
    ASSERT_GE(pipe.write_end, 0);
    ::close(pipe.read_end);
    pipe.read_end = -1;
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);

    std::atomic<int> failures{0};
    std::promise<void> failed;
    TerminalWriter writer(sixel_style(), environment, pipe.write_end, [&] {
        if (++failures == 1) failed.set_value();
    });
    writer.start();
    TerminalScreen text;
    text.text.fill(TextCell{'x', 0x07});
    text.geometry = terminal;
    writer.submit(text);
    ASSERT_EQ(failed.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    writer.stop();
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(writer.error(), "cannot write to the terminal (write: Broken pipe)");
    EXPECT_EQ(writer.stats().screens_written, 0u);
    sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace
}  // namespace kalvorin::front_ends
