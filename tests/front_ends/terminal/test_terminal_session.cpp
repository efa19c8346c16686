// The terminal as the run holds it and gives it back, the real program in a
// terminal of the test's own: every way out (the program's end, Ctrl-\,
// the signals that act as Ctrl-Break, a run-time error, an output that
// fails, a fatal signal, every other signal whose default action ends the
// process, which then ends it as it would) leaves the terminal in the mode it was found in,
// off the alternate screen, the cursor shown; a stop gives it back and the
// continue takes it again and draws the screen; a new size draws the screen
// again in its new place. A lone Esc reaches the program, and no other byte
// held past its timeout is Esc; a string of any length types no key; a
// terminal that cannot place characters, or none at all, is refused in one
// line.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pty_run.h"

namespace kalvorin::front_ends {
namespace {

using terminal_test::PtyRun;

constexpr const char* enter_alternate = "\x1b[?1049h";
constexpr const char* leave_alternate = "\x1b[?1049l";
// The title's last line, as the text screen's first paint writes it.
constexpr const char* title_written = "Hit any key to start.....";
// The solid part, as the symbols in 256 colours draw it.
constexpr const char* symbols_written = "\x1b[48;5;";

// The end of what the terminal was sent, for a message.
std::string tail(const std::string& out) { return out.substr(out.size() > 400 ? out.size() - 400 : 0); }

// The terminal given back: its mode as before the run (cooked: a line at a
// time, echoed, the signal keys on), and after the last time the program
// took the alternate screen, the normal screen back and the cursor shown.
void expect_given_back(PtyRun& run, const char* when) {
    SCOPED_TRACE(when);
    const termios now = run.mode(), before = run.mode_before();
    EXPECT_EQ(now.c_lflag, before.c_lflag) << "the local modes (ICANON, ECHO, ISIG) are not as they were";
    EXPECT_EQ(now.c_iflag, before.c_iflag) << "the input modes are not as they were";
    EXPECT_EQ(now.c_oflag, before.c_oflag) << "the output modes are not as they were";
    EXPECT_NE(now.c_lflag & ICANON, 0u);
    EXPECT_NE(now.c_lflag & ECHO, 0u);
    const std::string out = run.output();
    const std::size_t taken = out.rfind(enter_alternate);
    ASSERT_NE(taken, std::string::npos) << "the program never took the alternate screen";
    const std::size_t left = out.find(leave_alternate, taken);
    ASSERT_NE(left, std::string::npos) << "the alternate screen was not left";
    const std::size_t hidden = out.rfind("\x1b[?25l"), shown = out.rfind("\x1b[?25h");
    EXPECT_TRUE(shown != std::string::npos && (hidden == std::string::npos || shown > hidden))
        << "the cursor was left hidden";
}

struct WayOut {
    const char* what;
    std::vector<std::string> options;
    enum class Act { nothing, type, signal } act;
    const char* shown;  // what the terminal shows before the act: the title, or the solid part
    std::string typed;  // Act::type: what is typed
    int signal;         // Act::signal: what is sent
    int code;           // the exit code, or a way to end by the signal (below)
    std::string after;  // what the normal screen shows after the terminal is given back ("" : nothing asked)
    std::string err;    // standard error, exactly ("": not asked)
};
void PrintTo(const WayOut& c, std::ostream* os) { *os << c.what; }
// Ended by the fatal signal (or a sanitizer's report of it); ended by exactly
// the signal, as with its default action.
constexpr int fatal_end = -1, by_the_signal = -2;

class TerminalGivenBack : public ::testing::TestWithParam<WayOut> {};

TEST_P(TerminalGivenBack, AfterEveryWayOut) {
    const WayOut& c = GetParam();
    std::vector<std::string> arguments{"--terminal", "--terminal-mode", "256"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    PtyRun run(arguments, {});
    if (c.act != WayOut::Act::nothing) {
        ASSERT_NE(run.await_output(c.shown), std::string::npos) << "not shown: " << tail(run.output());
        if (c.act == WayOut::Act::type) run.type(c.typed);
        if (c.act == WayOut::Act::signal) run.signal(c.signal);
    }
    const PtyRun::End end = run.wait();
    ASSERT_TRUE(end.ended) << "the run did not end";
    if (c.code >= 0) {
        EXPECT_EQ(end.code, c.code) << run.err();
    } else if (c.code == by_the_signal) {
        EXPECT_EQ(end.signal, c.signal) << "ended with " << end.code << ", signal " << end.signal;
    } else {
        EXPECT_TRUE(end.signal == c.signal || (end.code != 0 && end.code != 255 && end.code != -1))
            << "ended with " << end.code << ", signal " << end.signal;
    }
    expect_given_back(run, c.what);
    if (!c.after.empty()) {
        const std::string out = run.output();
        const std::size_t left = out.rfind(leave_alternate);
        EXPECT_NE(out.find(c.after, left == std::string::npos ? 0 : left), std::string::npos)
            << "not on the normal screen after the run: " << c.after;
    }
    if (!c.err.empty()) {
        EXPECT_EQ(run.err(), c.err);
    }
}

const char* const title = title_written;
const char* const solid = symbols_written;
const WayOut ways_out[] = {
    {"the program's end", {"--keys", "0:Enter 5:Space 10:Space"}, WayOut::Act::nothing, title, "", 0, 0, "", ""},
    {"Ctrl-\\ (Ctrl-Break) at the title", {}, WayOut::Act::type, title, "\x1c", 0, 255, "", ""},
    {"Ctrl-\\ in the solid part", {"--keys", "0:Enter"}, WayOut::Act::type, solid, "\x1c", 0, 255, "", ""},
    {"SIGHUP at the title", {}, WayOut::Act::signal, title, "", SIGHUP, 255, "", ""},
    {"SIGINT at the title", {}, WayOut::Act::signal, title, "", SIGINT, 255, "", ""},
    {"SIGTERM in the solid part", {"--keys", "0:Enter"}, WayOut::Act::signal, solid, "", SIGTERM, 255, "", ""},
    {"run-time error 203",
     {"--heap", "0", "--keys", "0:Enter"},
     WayOut::Act::nothing,
     title,
     "",
     0,
     203,
     "Runtime error 203 at 0000:0A2F.",
     ""},
    {"an output that fails",
     {"--dump-text", "/dev/full"},
     WayOut::Act::nothing,
     title,
     "",
     0,
     1,
     "",
     "kalvorin: cannot write '/dev/full': No space left on device\n"},
    {"SIGSEGV in the solid part", {"--keys", "0:Enter"}, WayOut::Act::signal, solid, "", SIGSEGV, fatal_end, "", ""},
    // The other signals whose default action ends the process: the terminal
    // given back, then the end by the signal.
    {"SIGUSR1 at the title", {}, WayOut::Act::signal, title, "", SIGUSR1, by_the_signal, "", ""},
    {"SIGUSR2 in the solid part",
     {"--keys", "0:Enter"},
     WayOut::Act::signal,
     solid,
     "",
     SIGUSR2,
     by_the_signal,
     "",
     ""},
    {"SIGALRM at the title", {}, WayOut::Act::signal, title, "", SIGALRM, by_the_signal, "", ""},
    {"SIGVTALRM at the title", {}, WayOut::Act::signal, title, "", SIGVTALRM, by_the_signal, "", ""},
    {"SIGPROF at the title", {}, WayOut::Act::signal, title, "", SIGPROF, by_the_signal, "", ""},
    {"SIGQUIT at the title", {}, WayOut::Act::signal, title, "", SIGQUIT, by_the_signal, "", ""},
    {"SIGTRAP at the title", {}, WayOut::Act::signal, title, "", SIGTRAP, by_the_signal, "", ""},
    {"SIGSYS at the title", {}, WayOut::Act::signal, title, "", SIGSYS, by_the_signal, "", ""},
    {"SIGXCPU at the title", {}, WayOut::Act::signal, title, "", SIGXCPU, by_the_signal, "", ""},
    // (SIGXFSZ is ignored from the start, so that a write past the file-size
    // limit fails and is said: it ends nothing.)
    {"SIGIO at the title", {}, WayOut::Act::signal, title, "", SIGIO, by_the_signal, "", ""},
    {"SIGPWR at the title", {}, WayOut::Act::signal, title, "", SIGPWR, by_the_signal, "", ""},
    {"SIGSTKFLT at the title", {}, WayOut::Act::signal, title, "", SIGSTKFLT, by_the_signal, "", ""},
    {"the first real-time signal", {}, WayOut::Act::signal, title, "", SIGRTMIN, by_the_signal, "", ""},
    {"the last real-time signal",
     {"--keys", "0:Enter"},
     WayOut::Act::signal,
     solid,
     "",
     SIGRTMAX,
     by_the_signal,
     "",
     ""},
};
INSTANTIATE_TEST_SUITE_P(Terminal, TerminalGivenBack, ::testing::ValuesIn(ways_out));

// SIGTSTP from outside: the terminal given back before the process stops;
// SIGCONT: taken again and the title drawn again.
TEST(TerminalSession, AStopGivesTheTerminalBackAndTheContinueTakesItAgain) {
    PtyRun run({"--terminal", "--terminal-mode", "256"}, {});
    ASSERT_NE(run.await_output(title_written), std::string::npos) << "no title: " << tail(run.output());
    run.signal(SIGTSTP);
    ASSERT_TRUE(run.await_stop()) << "SIGTSTP did not stop the program";
    ASSERT_NE(run.await_output(leave_alternate), std::string::npos);
    expect_given_back(run, "stopped");
    const std::size_t stopped = run.output().size();
    run.signal(SIGCONT);
    const std::size_t taken_again = run.await_output(enter_alternate, stopped);
    ASSERT_NE(taken_again, std::string::npos) << "SIGCONT did not take the terminal again";
    EXPECT_NE(run.await_output(title_written, taken_again), std::string::npos) << "the title was not drawn again";
    EXPECT_EQ(run.mode().c_lflag & (ICANON | ECHO), 0u) << "not in raw mode again";
    run.type("\x1c");
    EXPECT_EQ(run.wait().code, 255);
    expect_given_back(run, "after the continue");
}

// A new size draws the title again: centred in a larger terminal (its row 3,
// "KALVORIN", at row 3 + 3 and column 1 + 10 of 100x31), its top left in a
// smaller one, with the notice on the last row.
TEST(TerminalSession, ANewSizeDrawsTheScreenAgainInItsPlace) {
    PtyRun run({"--terminal", "--terminal-mode", "256"}, {});
    ASSERT_NE(run.await_output(title_written), std::string::npos) << "no title: " << tail(run.output());
    std::size_t from = run.output().size();
    run.resize(100, 31);
    EXPECT_NE(run.await_output("\x1b[6;11H      *                           KALVORIN", from), std::string::npos)
        << tail(run.output());
    from = run.output().size();
    run.resize(100, 20);
    EXPECT_NE(run.await_output("\x1b[20;1H\x1b[0;7m80x25 screen cut to 80x19: enlarge the terminal", from),
              std::string::npos)
        << tail(run.output());
    EXPECT_NE(run.await_output("\x1b[3;1H      *                           KALVORIN", from), std::string::npos);
    run.type("\x1c");
    EXPECT_EQ(run.wait().code, 255);
    expect_given_back(run, "after the resizes");
}

// A lone Esc, told from the start of an escape sequence by the time that
// passes with no byte after it, is the Esc key: it ends the title.
TEST(TerminalRun, ALoneEscReachesTheProgram) {
    PtyRun run({"--terminal", "--terminal-mode", "256"}, {});
    ASSERT_NE(run.await_output(title_written), std::string::npos) << "no title: " << tail(run.output());
    const std::size_t from = run.output().size();
    run.type("\x1b");
    EXPECT_NE(run.await_output(symbols_written, from), std::string::npos) << "the Esc did not end the title";
    run.type("\x1c");
    EXPECT_EQ(run.wait().code, 255);
}

// The title's frames as --stats counts them: none while the title shows.
bool title_only(const std::string& err) { return err.find(" 0 frames written") != std::string::npos; }

// Bytes beyond ASCII held past the Esc timeout (a Latin-1 character, a UTF-8
// character whose bytes come slowly, bytes that begin nothing) are no Esc:
// the title stays, and the Ctrl-\ after them still ends the run.
TEST(TerminalRun, HeldBytesBeyondAsciiAreNoEsc) {
    PtyRun run({"--terminal", "--terminal-mode", "256", "--stats"}, {});
    ASSERT_NE(run.await_output(title_written), std::string::npos) << "no title: " << tail(run.output());
    // Each part in a read of its own, a while after the one before: longer
    // than the Esc timeout (on a busy machine the run may look later, which
    // only makes the bytes arrive together).
    for (const char* part : {"\xe9", "\xc3", "\xa9", "\xf0\x9f", "\x98\x80", "\xff", "\x80"}) {
        run.type(part);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    run.type("\x1c");
    const PtyRun::End end = run.wait();
    EXPECT_EQ(end.code, 255) << "not ended by the Ctrl-\\ after the bytes";
    EXPECT_TRUE(title_only(run.err())) << "the bytes ended the title: " << run.err();
    expect_given_back(run, "after the held bytes");
}

// A 100 KB operating-system command and a 100 KB device control string,
// over many reads and with pauses longer than the Esc timeout in them, are
// skipped to their ends: none of their bytes is typed.
TEST(TerminalRun, LongStringsTypeNoKeys) {
    PtyRun run({"--terminal", "--terminal-mode", "256", "--stats"}, {});
    ASSERT_NE(run.await_output(title_written), std::string::npos) << "no title: " << tail(run.output());
    const std::string body(1000, 'x');
    for (const auto& [start, end] : {std::pair{"\x1b]52;c;", "\x07"}, std::pair{"\x1bP1$r", "\x1b\\"}}) {
        run.type(start);
        for (int i = 0; i < 100; ++i) {
            run.type(body);
            if (i % 40 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        run.type(end);
    }
    run.type("\x1c");
    const PtyRun::End end = run.wait();
    EXPECT_EQ(end.code, 255) << "not ended by the Ctrl-\\ after the strings";
    EXPECT_TRUE(title_only(run.err())) << "the strings typed keys: " << run.err();
    expect_given_back(run, "after the long strings");
}

// Where the terminal cannot place characters (TERM=dumb), or standard input
// is no terminal: exit code 1 and one line on standard error, nothing else.
TEST(TerminalRun, IsRefusedInOneLineWithoutATerminalThatPlacesCharacters) {
    {
        PtyRun run({"--terminal"}, {.term = "dumb"});
        EXPECT_EQ(run.wait(20).code, 1);
        const std::string err = run.err();
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_NE(err.find("TERM=dumb"), std::string::npos) << err;
        EXPECT_EQ(run.output(), "") << "the terminal was written to";
    }
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("kalvorin-no-terminal-" + std::to_string(::getpid()));
    const std::string command = std::string("'") + KALVORIN_BINARY + "' --terminal </dev/null >'" + base.string() +
                                ".out' 2>'" + base.string() + ".err'";
    const int status = std::system(command.c_str());
    auto read = [](const std::filesystem::path& path) {
        std::ifstream file(path);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    };
    const std::string out = read(base.string() + ".out"), err = read(base.string() + ".err");
    std::filesystem::remove(base.string() + ".out");
    std::filesystem::remove(base.string() + ".err");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << "the refusal does not say what runs without one: " << err;
}

}  // namespace
}  // namespace kalvorin::front_ends
