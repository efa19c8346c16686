// --stats of a run in the terminal, where what reached the terminal is
// known whatever the machine's speed: a terminal whose output is stopped
// from the start (as by Ctrl-S on a terminal with flow control) takes no
// byte, so no frame is shown and every frame the writer was handed is
// dropped for the next, but for the one it was writing and the one still
// waiting at the end.
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kalvorin::front_ends {
namespace {

struct StoppedRun {
    int code = -1;    // the exit code, or -1 when it did not exit
    std::string err;  // standard error
};

// Runs the program in a new terminal of 80x25 cells of 10x20 pixels whose
// output is stopped, reading nothing from it; standard error goes to a file.
StoppedRun run_in_stopped_terminal(const std::vector<std::string>& arguments) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    size.ws_xpixel = 800;
    size.ws_ypixel = 500;
    StoppedRun run;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "openpty failed";
        return run;
    }
    EXPECT_EQ(::tcflow(slave, TCOOFF), 0) << "cannot stop the terminal's output";
    const std::filesystem::path err_path =
        std::filesystem::temp_directory_path() / ("kalvorin-stopped-terminal-" + std::to_string(::getpid()) + ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(err, 2);
        ::close_range(3, ~0u, 0);
        std::vector<char*> argv{const_cast<char*>(KALVORIN_BINARY)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        char term[] = "TERM=xterm-256color";
        char* envp[] = {term, nullptr};
        ::execve(KALVORIN_BINARY, argv.data(), envp);
        ::_exit(127);
    }
    ::close(slave);
    // The run ends by its key script; a terminal that takes nothing costs it
    // a second for each write it gives up at the end.
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(master);
    if (WIFEXITED(status)) run.code = WEXITSTATUS(status);
    std::ifstream file(err_path);
    std::stringstream text;
    text << file.rdbuf();
    run.err = text.str();
    std::filesystem::remove(err_path);
    return run;
}

// Each style of picture: the frames are dropped in the hand-over, before any
// is encoded for the terminal.
class StoppedTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(StoppedTerminal, ShowsNoFrameAndDropsTheRest) {
    // 60 frames of the solid part, 60 of the glenz part, the end.
    const StoppedRun run = run_in_stopped_terminal(
        {"--terminal", "--terminal-mode", GetParam(), "--stats", "--keys", "0:Enter 60:Space 120:Space"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(
        run.err, m, std::regex(R"(([0-9]+) frames written, ([0-9]+) shown, ([0-9]+) dropped; ([0-9]+) bytes)")))
        << run.err;
    const long written = std::stol(m[1]), shown = std::stol(m[2]), dropped = std::stol(m[3]), bytes = std::stol(m[4]);
    EXPECT_EQ(written, 120);
    EXPECT_EQ(bytes, 0) << "the stopped terminal took bytes";
    EXPECT_EQ(shown, 0) << run.err;
    // Each frame was handed over in a refresh of its own (and the mode's
    // screen before the first); all but the one being written when the run
    // ended and the one still waiting were replaced before they were taken.
    EXPECT_GE(dropped, written - 2) << run.err;
    EXPECT_LE(dropped, written + 1) << run.err;
}
INSTANTIATE_TEST_SUITE_P(Terminal, StoppedTerminal, ::testing::Values("sixel", "256"));

}  // namespace
}  // namespace kalvorin::front_ends
