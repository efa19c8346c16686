// Where the video recording's bytes go.
//
// STAND-IN, KEPT MINIMAL: the output file of outputs.cpp (temporary name,
// rename when complete, symbolic links followed, /proc names written
// straight) takes this one's place when the two meet. Until then this is
// the smallest version of the same rules: "-" is standard output; a name
// that is a device, a FIFO or a terminal is written straight; anything else
// (a new file or a regular one, through its links) is written under a
// temporary name in the folder it ends up in, and renamed when complete.
#pragma once

#include <string>

namespace kalvorin::front_ends {

// "cannot write 'NAME': REASON", standard output for "-".
std::string video_cannot_write(const std::string& name, const std::string& reason);

class VideoFile {
public:
    VideoFile() = default;
    ~VideoFile() { discard(); }
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Opens `name` for writing. Returns an error message, or "" (a refused
    // file leaves nothing behind).
    [[nodiscard]] std::string create(const std::string& name);

    int descriptor() const { return fd_; }
    const std::string& name() const { return name_; }

    // Written straight: no going back in it, nothing to take back.
    bool straight() const { return temp_path_.empty(); }

    // The file being written, for reading back what was written (empty when
    // written straight).
    const std::string& temporary_path() const { return temp_path_; }

    // Closes the file and gives it its name. Returns an error message or ""
    // (after an error the temporary file is gone).
    [[nodiscard]] std::string commit();

    // Closes the file and removes what was written under the temporary name.
    void discard();

private:
    std::string name_;        // as asked for
    std::string final_path_;  // the file it ends up as
    std::string temp_path_;   // empty when written straight
    int fd_ = -1;
    bool standard_output_ = false;
};

}  // namespace kalvorin::front_ends
