#include "front_ends/video/video_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "front_ends/outputs/output_file.h"

namespace kalvorin::front_ends {

namespace fs = std::filesystem;

Error VideoFile::create(const std::string& name) {
    discard();
    name_ = name;
    if (name == "-") {
        fd_ = STDOUT_FILENO;
        standard_output_ = true;
        return {};
    }
    // As an output file goes (output_file.h): a device, a pipe, a terminal
    // or a process's open file named under /proc (/dev/stdout) straight,
    // anything else through its links to a temporary file beside the file.
    const OutputDestination destination = output_destination(name);
    if (!destination.error.empty()) return cannot_write(name, destination.error);
    if (destination.straight) {
        fd_ = open_for_writing(destination.path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, name);
        if (fd_ < 0) return cannot_write(name, std::strerror(errno));
        return {};
    }
    std::error_code error;
    const fs::path final_path = fs::absolute(fs::path(destination.path), error);
    if (error) return cannot_write(name, error.message());
    final_path_ = final_path.string();
    std::string temp_name = ".";  // (built step by step: GCC 12 warns wrongly of the one-line sum)
    temp_name += final_path.filename().string();
    temp_name += ".part-XXXXXX";
    const std::string pattern = (final_path.parent_path() / temp_name).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) return cannot_write(name, std::strerror(errno));
    temp_path_ = buffer.data();
    return {};
}

Error VideoFile::complete() {
    if (fd_ < 0) return {};
    const int fd = fd_;
    fd_ = -1;
    if (standard_output_) return {};
    if (::close(fd) != 0) {
        Error error = cannot_write(name_, std::strerror(errno));
        discard();
        return error;
    }
    return {};
}

Error VideoFile::commit() {
    if (Error error = complete()) return error;
    if (temp_path_.empty()) return {};
    if (Error error = rename_into_place(temp_path_, final_path_, name_)) {
        discard();
        return error;
    }
    temp_path_.clear();
    return {};
}

void VideoFile::discard() {
    if (fd_ >= 0 && !standard_output_) ::close(fd_);
    fd_ = -1;
    if (!temp_path_.empty()) std::remove(temp_path_.c_str());
    temp_path_.clear();
}

}  // namespace kalvorin::front_ends
