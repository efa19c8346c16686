#include "front_ends/outputs/frames_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "front_ends/outputs/png_writer.h"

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
        return Error("cannot write frames into '" + folder + "': " + reason);
    };
    // The folders that are missing, innermost first.
    std::error_code error;
    fs::path missing = fs::path(folder).lexically_normal();
    if (!missing.has_filename()) missing = missing.parent_path();
    while (!missing.empty() && !fs::exists(fs::symlink_status(missing, error))) {
        created_folders_.push_back(missing);
        if (missing == missing.parent_path()) break;
        missing = missing.parent_path();
    }
    fs::create_directories(folder, error);
    if (!fs::is_directory(folder)) return refuse(error ? error.message() : std::string("not a folder"));
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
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
