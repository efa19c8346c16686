#include "front_ends/outputs/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "front_ends/outputs/quoted.h"

namespace kalvorin::front_ends {

namespace fs = std::filesystem;

namespace {

std::string describe_errno() { return std::strerror(errno); }

// How an output is named in messages: its path, or standard output for "-".
std::string output_label(const std::string& path) {
    return path == standard_output_name ? std::string("standard output") : quote(path, std::string::npos);
}

// Whether a link lies in /proc (whatever the way there: /dev/fd is
// /proc/self/fd), where a link names a process's open file.
bool in_proc(const std::string& link) {
    const fs::path folder = fs::path(link).parent_path();
    std::error_code error;
    const std::string real = fs::canonical(folder.empty() ? fs::path(".") : folder, error).string();
    return !error && (real == "/proc" || real.rfind("/proc/", 0) == 0);
}

}  // namespace

OutputDestination output_destination(const std::string& path) {
    OutputDestination d;
    d.path = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(d.path.c_str(), &info) != 0) {
            if (errno != ENOENT) d.error = describe_errno();
            return d;  // a new file (or a folder that is missing, which creating it tells)
        }
        if (S_ISDIR(info.st_mode)) {
            d.error = "it is a folder";
            return d;
        }
        if (!S_ISLNK(info.st_mode)) {
            d.straight = !S_ISREG(info.st_mode);
            return d;
        }
        if (in_proc(d.path)) {
            d.straight = true;
            return d;
        }
        if (links == 40) {
            d.error = std::strerror(ELOOP);
            return d;
        }
        std::error_code error;
        const fs::path target = fs::read_symlink(d.path, error);
        if (error) {
            d.error = error.message();
            return d;
        }
        d.path = (target.is_absolute() ? target : fs::path(d.path).parent_path() / target).string();
    }
}

namespace {

// Says, once `patience` has passed without its being told the wait is over,
// that the run waits for a reader of the FIFO `name`.
class ReaderNotice {
public:
    explicit ReaderNotice(const std::string& name, std::chrono::milliseconds patience = std::chrono::seconds(1)) {
        try {
            thread_ = std::thread(
                [this, line = "kalvorin: waiting for a reader of the FIFO " + quote(name) + "\n", patience] {
                    std::unique_lock lock(mutex_);
                    if (!changed_.wait_for(lock, patience, [this] { return over_; })) std::fputs(line.c_str(), stderr);
                });
        } catch (const std::system_error&) {
            // No thread for it: the wait goes on without a word.
        }
    }
    ~ReaderNotice() {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    ReaderNotice(const ReaderNotice&) = delete;
    ReaderNotice& operator=(const ReaderNotice&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool over_ = false;
    std::thread thread_;
};

}  // namespace

int open_for_writing(const std::string& path, int flags, const std::string& name) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISFIFO(info.st_mode)) return ::open(path.c_str(), flags, 0666);
    // A FIFO with a reader opens at once; without one, opening it without
    // blocking fails with ENXIO.
    int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (errno != ENXIO) return -1;
    // A signal that interrupts the wait (a Ctrl-C caught by a handler
    // without SA_RESTART) ends it: the output cannot be written.
    const ReaderNotice notice(name);
    return ::open(path.c_str(), flags, 0666);
}

bool names_a_terminal(const std::string& path) {
    if (path == standard_output_name) return ::isatty(STDOUT_FILENO) == 1;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    // One of the process's own terminals, or a device of the terminals'
    // kinds: the consoles and serial lines (major 4), /dev/tty and
    // /dev/console (5), the pseudo-terminals (136-143).
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat open_file {};
        if (::fstat(fd, &open_file) == 0 && S_ISCHR(open_file.st_mode) && open_file.st_rdev == info.st_rdev &&
            ::isatty(fd) == 1)
            return true;
    }
    const unsigned kind = major(info.st_rdev);
    return kind == 4 || kind == 5 || (kind >= 136 && kind <= 143);
}

Error cannot_write(const std::string& path, const std::string& reason) {
    return Error("cannot write " + output_label(path) + ": " + reason);
}

Error OutputFile::create(const std::string& path) {
    discard();
    name_ = path;
    if (path == standard_output_name) {
        file_ = stdout;
        standard_output_ = true;
        return {};
    }
    standard_output_ = false;
    const OutputDestination destination = output_destination(path);
    if (!destination.error.empty()) return cannot_write(path, destination.error);
    final_path_ = destination.path;
    if (destination.straight) {
        const int fd = open_for_writing(final_path_, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, path);
        if (fd < 0) return cannot_write(path, describe_errno());
        file_ = ::fdopen(fd, "wb");
        if (file_ == nullptr) {
            Error error = cannot_write(path, describe_errno());
            ::close(fd);
            return error;
        }
        return {};
    }
    const fs::path p(final_path_);
    const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    std::string temp_name = ".";
    temp_name += p.filename().string();
    temp_name += ".part-XXXXXX";
    const std::string pattern = (folder / temp_name).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const int fd = ::mkstemp(buffer.data());
    if (fd < 0) return cannot_write(path, describe_errno());
    temp_path_ = buffer.data();
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        Error error = cannot_write(path, describe_errno());
        ::close(fd);
        discard();
        return error;
    }
    return {};
}

Error OutputFile::complete() {
    if (file_ == nullptr) return {};
    // A write that failed before left the stream's error flag set and its
    // reason in errno; a flush that fails now has a reason of its own. The
    // flush does not repeat the failed write (its bytes are gone), so it may
    // well succeed: the flag still fails the file.
    const int earlier = errno;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    int reason = flushed ? earlier : errno;
    const bool written = flushed && std::ferror(file_) == 0;
    errno = 0;
    const bool closed = standard_output_ || std::fclose(file_) == 0;
    if (written && !closed) reason = errno;
    file_ = nullptr;
    if (!written || !closed) {
        Error error = cannot_write(name_, std::strerror(reason != 0 ? reason : EIO));
        discard();
        return error;
    }
    return {};
}

Error OutputFile::commit() {
    if (Error error = complete()) return error;
    if (temp_path_.empty()) return {};
    if (Error error = rename_into_place(temp_path_, final_path_, name_)) {
        discard();
        return error;
    }
    temp_path_.clear();
    return {};
}

Error rename_into_place(const std::string& temp_path, const std::string& final_path, const std::string& name) {
    // mkstemp made it private. A file it replaces keeps its permissions (a
    // read-only file stays read-only); a new one gets the mode a new file
    // would get under the umask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat replaced {};
    const bool replaces = ::stat(final_path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
    ::chmod(temp_path.c_str(), replaces ? replaced.st_mode & 0777 : 0666 & ~mask);
    if (std::rename(temp_path.c_str(), final_path.c_str()) != 0) return cannot_write(name, describe_errno());
    return {};
}

void OutputFile::discard() {
    if (file_ != nullptr && !standard_output_) std::fclose(file_);
    file_ = nullptr;
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
}

Result<std::string> claim_screenshot_name(const std::string& folder) {
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "kalvorin-%04d.png", n);
        const std::string path = folder.empty() ? std::string(name) : (fs::path(folder) / name).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST) return Error("cannot write '" + path + "': " + describe_errno());
    }
    return Error("no name free for a screenshot in this folder");
}

}  // namespace kalvorin::front_ends
