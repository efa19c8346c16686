// The real program in a terminal of the test's own: a pseudo-terminal whose
// other side the test holds, reading everything the program writes (unless
// the terminal's output is stopped), typing bytes, sending signals, and
// looking at the terminal's mode. By default the terminal answers no query,
// so the program takes it after its answer timeout, with what it can show by
// default (or by --terminal-mode); a terminal played with `answers` sends
// them once the program has asked for its device attributes (CSI c, the
// last of its start-up queries).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace kalvorin::terminal_test {

class PtyRun {
public:
    struct Settings {
        int columns = 80, rows = 25;
        int cell_width = 10, cell_height = 20;
        bool output_stopped = false;  // the terminal's output stopped from the start: it takes nothing
        std::string term = "xterm-256color";
        std::vector<std::string> environment = {};  // more NAME=VALUE entries
        std::string answers = {};                   // what the terminal answers to the start-up queries
    };

    // Starts KALVORIN_BINARY with `arguments`, TERM as the settings say and
    // no display, standard input and output the terminal, standard error a
    // file.
    PtyRun(const std::vector<std::string>& arguments, Settings settings) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(settings.rows);
        size.ws_col = static_cast<unsigned short>(settings.columns);
        size.ws_xpixel = static_cast<unsigned short>(settings.columns * settings.cell_width);
        size.ws_ypixel = static_cast<unsigned short>(settings.rows * settings.cell_height);
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        ::tcgetattr(slave_, &mode_before_);
        if (settings.output_stopped) {
            EXPECT_EQ(::tcflow(slave_, TCOOFF), 0) << "cannot stop the terminal's output";
        }
        err_path_ = std::filesystem::temp_directory_path() /
                    ("kalvorin-pty-" + std::to_string(::getpid()) + "-" + std::to_string(++runs_) + ".err");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            // The signals that dump core (SIGQUIT, SIGSEGV...) leave no core file.
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            const int err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(slave_, 0);
            ::dup2(slave_, 1);
            ::dup2(err, 2);
            ::close_range(3, ~0u, 0);
            std::vector<char*> argv{const_cast<char*>(KALVORIN_BINARY)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::string term = "TERM=" + settings.term;
            std::vector<char*> envp{term.data()};
            for (std::string& entry : settings.environment) envp.push_back(entry.data());
            envp.push_back(nullptr);
            ::execve(KALVORIN_BINARY, argv.data(), envp.data());
            ::_exit(127);
        }
        answers_ = settings.answers;
        if (!settings.output_stopped) reader_ = std::thread([this] { read_output(); });
    }

    ~PtyRun() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        stopping_ = true;
        if (reader_.joinable()) reader_.join();
        for (int fd : {master_, slave_})
            if (fd >= 0) ::close(fd);
        std::error_code ignored;
        std::filesystem::remove(err_path_, ignored);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Everything the program has written to the terminal so far.
    std::string output() {
        std::lock_guard lock(mutex_);
        return output_;
    }

    // Waits until the output after byte `from` holds `text`; where it does,
    // the byte after it, else std::string::npos (after `seconds`).
    std::size_t await_output(const std::string& text, std::size_t from = 0, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                const std::size_t at = output_.find(text, std::min(from, output_.size()));
                if (at != std::string::npos) return at + text.size();
            }
            if (std::chrono::steady_clock::now() > deadline) return std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Types bytes at the terminal.
    void type(const std::string& bytes) {
        EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    void signal(int number) { ::kill(pid_, number); }

    // The terminal's new size, and the signal that tells of it.
    void resize(int columns, int rows, int cell_width = 10, int cell_height = 20) {
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_xpixel = static_cast<unsigned short>(columns * cell_width);
        size.ws_ypixel = static_cast<unsigned short>(rows * cell_height);
        ::ioctl(master_, TIOCSWINSZ, &size);
        signal(SIGWINCH);
    }

    // Waits until the program has stopped (by a signal); false after `seconds`.
    bool await_stop(int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG | WUNTRACED);
            if (r == pid_ && WIFSTOPPED(status)) return true;
            if (r == pid_) {
                ended_ = true;
                status_ = status;
                return false;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    struct End {
        bool ended = false;  // false: still running after the patience, and killed
        int code = -1;       // the exit code where it exited
        int signal = 0;      // the signal that ended it, where one did
    };
    // Waits for the end (the output read meanwhile).
    End wait(int seconds = 50) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!ended_) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                ended_ = true;
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // What the program wrote last is read before the output is looked at.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        End end;
        end.ended = true;
        if (WIFEXITED(status_)) end.code = WEXITSTATUS(status_);
        if (WIFSIGNALED(status_)) end.signal = WTERMSIG(status_);
        return end;
    }

    // The terminal's mode now, and as it was before the run.
    termios mode() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return now;
    }
    const termios& mode_before() const { return mode_before_; }

    // Standard error, as written so far.
    std::string err() const {
        std::ifstream file(err_path_);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    void read_output() {
        char buffer[65536];
        while (!stopping_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
            if (!answers_.empty() && output_.find("\x1b[c") != std::string::npos) {
                EXPECT_EQ(::write(master_, answers_.data(), answers_.size()), ssize_t(answers_.size()));
                answers_.clear();
            }
        }
    }

    inline static std::atomic<int> runs_{0};
    int master_ = -1, slave_ = -1;
    termios mode_before_{};
    std::filesystem::path err_path_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::string output_;
    std::string answers_;  // not yet sent
};

}  // namespace kalvorin::terminal_test
