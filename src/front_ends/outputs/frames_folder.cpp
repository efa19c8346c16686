#include "front_ends/outputs/frames_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "front_ends/outputs/png_writer.h"
#include "front_ends/outputs/quoted.h"

namespace kalvorin::front_ends {

namespace fs = std::filesystem;

std::string frame_name(std::uint64_t index) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05llu.png", static_cast<unsigned long long>(index));
    return name;
}

bool is_frame_name(const std::string& name) {
    constexpr std::size_t prefix = 6, suffix = 4;
    if (name.size() < prefix + 5 + suffix || name.rfind("frame-", 0) != 0 ||
        name.compare(name.size() - suffix, suffix, ".png") != 0)
        return false;
    for (std::size_t i = prefix; i < name.size() - suffix; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

Error FramesFolder::open(const std::string& folder) {
    roll_back();
    const auto refuse = [&](const std::string& reason) {
        roll_back();
        return Error("cannot write frames into " + quote(folder, std::string::npos) + ": " + reason);
    };
    // The folder and those above it, innermost first.
    std::vector<fs::path> chain;
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.has_filename()) path = path.parent_path();
    for (; !path.empty(); path = path.parent_path()) {
        chain.push_back(path);
        if (path == path.parent_path()) break;
    }
    // Each made that is missing, outermost first; only those this run made
    // are its to take back (another run beside it may make the same).
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        if (::mkdir(at->c_str(), 0777) == 0)
            created_folders_.insert(created_folders_.begin(), *at);
        else if (errno != EEXIST)
            return refuse(std::strerror(errno));
    }
    lock_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ < 0) return refuse(errno == ENOTDIR ? std::string("not a folder") : std::strerror(errno));
    // One run at a time: the one that holds the folder's lock writes its
    // frames there until it ends; another is refused, and leaves the
    // folders it made to the run that holds them.
    if (::flock(lock_, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held) created_folders_.clear();
        return refuse(held ? "another run is writing its frames there; wait for it to end or name another folder"
                           : std::strerror(errno));
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error))
        if (is_frame_name(entry->path().filename().string()))
            return refuse("it holds the frame-NNNNN.png files of an earlier run; remove them or name another folder");
    if (error) return refuse(error.message());
    folder_ = folder;
    return {};
}

Error FramesFolder::write(std::uint64_t index, const std::uint8_t* pixels, const emulated::Palette& palette) {
    if (!folder_) return {};
    if (Error error = write_png((fs::path(*folder_) / frame_name(index)).string(),
                                PngPicture::indexed(pixels, graphics_width, graphics_height, palette)))
        return error;
    if (!wrote_frames_) first_frame_ = index;
    wrote_frames_ = true;
    last_frame_ = index;
    return {};
}

void FramesFolder::keep() {
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
    folder_.reset();
    created_folders_.clear();
    wrote_frames_ = false;
}

void FramesFolder::roll_back() {
    if (folder_ && wrote_frames_)
        for (std::uint64_t i = first_frame_; i <= last_frame_; ++i)
            std::remove((fs::path(*folder_) / frame_name(i)).c_str());
    for (const fs::path& created : created_folders_) ::rmdir(created.c_str());
    keep();
}

}  // namespace kalvorin::front_ends
