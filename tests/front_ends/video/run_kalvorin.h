// Runs the executable as a user would, for the recording's tests: its
// arguments without a shell, standard output and error caught (or standard
// output into a descriptor the test reads), optionally under a file-size
// limit with SIGXFSZ ignored, as a full disk fails writes.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/work_folder.h"

namespace kalvorin::testing {

struct Ran {
    int code = -1;  // the exit code, or -1 when it did not exit
    std::string out, err;
};

struct RunSettings {
    std::optional<rlim_t> file_size_limit;
    int standard_output = -1;  // a descriptor to give as standard output, instead of a file
    int cores = 0;             // the first this many cores only (0: all there are)
};

// Starts the executable; returns its process id.
inline pid_t start_kalvorin(const std::vector<std::string>& arguments, const std::filesystem::path& out,
                            const std::filesystem::path& err, const RunSettings& settings) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int out_fd = settings.standard_output >= 0 ? settings.standard_output
                                                         : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out_fd, 1);
        dup2(err_fd, 2);
        // Nothing else of the test's: a pipe's other end left open here
        // would keep the run writing into it after the test has gone.
        close_range(3, ~0u, 0);
        if (settings.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{*settings.file_size_limit, *settings.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (settings.cores > 0) {
            cpu_set_t allowed, only;
            CPU_ZERO(&only);
            sched_getaffinity(0, sizeof allowed, &allowed);
            for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < settings.cores; ++cpu)
                if (CPU_ISSET(cpu, &allowed)) {
                    CPU_SET(cpu, &only);
                    ++taken;
                }
            sched_setaffinity(0, sizeof only, &only);
        }
        std::vector<char*> argv{const_cast<char*>(KALVORIN_BINARY)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(KALVORIN_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for its end; a run still going after `patience` (short of the
// tests' timeout) is killed, and did not exit.
inline Ran finish_kalvorin(pid_t pid, const std::filesystem::path& out, const std::filesystem::path& err,
                           std::chrono::seconds patience = std::chrono::seconds(90)) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Ran r;
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    r.out = read_file(out);
    r.err = read_file(err);
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return r;
}

// Kills the run `pid` if it is still going `patience` from now, unless
// cancelled first: a reader that waits for it on a pipe then gets the end of
// the pipe (and the test fails) instead of waiting for ever. Cancel it
// before the run is waited for (its process id stays its own until then).
class KillAfter {
public:
    KillAfter(pid_t pid, std::chrono::seconds patience)
        : thread_([this, pid, patience] {
              std::unique_lock lock(mutex_);
              if (!changed_.wait_for(lock, patience, [this] { return cancelled_; })) {
                  kill(pid, SIGKILL);
                  killed_ = true;
              }
          }) {}
    ~KillAfter() { cancel(); }
    KillAfter(const KillAfter&) = delete;
    KillAfter& operator=(const KillAfter&) = delete;

    // Returns whether the run was killed.
    bool cancel() {
        {
            const std::lock_guard lock(mutex_);
            cancelled_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return killed_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool cancelled_ = false, killed_ = false;
    std::thread thread_;
};

// Runs it to its end; its standard output and error go to files beside
// `dir` (not in it), so that what the run leaves in `dir` is all its own.
inline Ran run_kalvorin(const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                        const RunSettings& settings = {}) {
    const std::filesystem::path out = dir.string() + ".stdout", err = dir.string() + ".stderr";
    return finish_kalvorin(start_kalvorin(arguments, out, err, settings), out, err);
}

}  // namespace kalvorin::testing
