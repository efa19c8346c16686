// Where the video recording's bytes go.
//
// STAND-IN, KEPT MINIMAL: the output file of front_ends/outputs/output_file.h
// (temporary name, rename when complete, symbolic links followed, /proc
// names written straight) is to take this one's place, once it gives the
// encoder a descriptor to seek in. Until then this is the smallest version
// of the same rules, with output_file.h's output_destination: "-" is
// standard output; a name that is a device, a FIFO, a terminal or a
// process's open file under /proc (/dev/stdout) is written straight;
// anything else (a new file or a regular one, through its links) is written
// under a temporary name in the folder it ends up in, and renamed when
// complete.
#pragma once

#include <string>

#include "front_ends/outputs/result.h"

namespace kalvorin::front_ends {

class VideoFile {
public:
    VideoFile() = default;
    ~VideoFile() { discard(); }
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Opens `name` for writing; a refused file leaves nothing behind. The
    // errors are output_file.h's cannot_write.
    Error create(const std::string& name);

    int descriptor() const { return fd_; }
    const std::string& name() const { return name_; }

    // Written straight: no going back in it, nothing to take back.
    bool straight() const { return temp_path_.empty(); }

    // The file being written, for reading back what was written (empty when
    // written straight).
    const std::string& temporary_path() const { return temp_path_; }

    // Closes the file, still under its temporary name (after an error the
    // temporary file is gone).
    Error complete();

    // Completes the file and gives it its name (after an error the temporary
    // file is gone).
    Error commit();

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
