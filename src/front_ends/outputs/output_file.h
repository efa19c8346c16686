// One file a run writes (a PNG, the GIF, the text dump, a screenshot).
//
// A file is written under a temporary name in its folder and renamed when
// complete, so a name that was asked for never holds a truncated file; one
// that fails is removed. A symbolic link is followed: the file it points to
// is written and the link stays. What is not a file (standard output as "-",
// a device, a pipe, a terminal, a process's open file named under /proc as
// /dev/stdout is) is written straight.
#pragma once

#include <cstdio>
#include <string>

#include "front_ends/outputs/result.h"

namespace kalvorin::front_ends {

// The name that means standard output, for --record and --dump-text.
inline constexpr const char* standard_output_name = "-";

// Whether an output named `path` is a terminal: standard output ("-") when
// it is one, or a name for a terminal's device (/dev/tty, /dev/pts/N, or
// /dev/stdout where standard output is one). Told without opening it.
bool names_a_terminal(const std::string& path);

// Opens `path` for writing with `flags` (open(2)'s, O_WRONLY among them;
// a file it creates gets 0666 under the umask), as open does, but for a
// FIFO that no reader holds: after a second of waiting it says once on
// standard error that it waits for a reader of the FIFO `name` (as it was
// asked for), and waits on. A descriptor, or -1 with errno.
int open_for_writing(const std::string& path, int flags, const std::string& name);

// Where the bytes of an output named `path` go: through its symbolic links
// to the file they point to. A device, a pipe or a terminal is written as it
// is (`straight`), and so is a process's open file named under /proc (as
// /dev/stdout is): there is no folder to put a temporary file in.
struct OutputDestination {
    std::string path;
    bool straight = false;
    std::string error;  // the system's reason it cannot be written
};
OutputDestination output_destination(const std::string& path);

// "cannot write 'PATH': REASON" (standard output named as such).
Error cannot_write(const std::string& path, const std::string& reason);

// A complete file written under a private temporary name, given the
// permissions of the file it replaces (or, for a new file, the mode a new
// file gets under the umask) and renamed to the file it ends up as;
// "cannot write 'NAME': REASON" when the rename fails (the temporary file
// is then the caller's to remove).
Error rename_into_place(const std::string& temp_path, const std::string& final_path, const std::string& name);

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }  // an unfinished file is taken back

    // Opens `path` for writing: standard output for "-", the file itself when
    // it is written straight, else a new temporary file beside the file the
    // name ends up as. Fails with the system's reason, leaving nothing.
    Error create(const std::string& path);

    // Where to write; null before create and after commit or discard.
    std::FILE* stream() const { return file_; }

    // The name it was created with, as asked for.
    const std::string& name() const { return name_; }

    // Written straight: what is written arrives at once, and cannot be taken back.
    bool straight() const { return file_ != nullptr && temp_path_.empty(); }

    // Flushes and closes the file, still under its temporary name (what can
    // fail for want of room fails here). A write that failed earlier fails it
    // too, though the flush has nothing left to write: the stream keeps its
    // error, and the bytes of that write are lost. A file that fails is
    // removed.
    Error complete();

    // Completes the file and renames it to its name, with the permissions of
    // the file it replaces, or those a new file gets under the umask. A file
    // that fails is removed.
    Error commit();

    // Closes the file and removes it when it was written under a temporary name.
    void discard();

private:
    std::string name_;        // as asked for
    std::string final_path_;  // the file it ends up as (a link's target)
    std::string temp_path_;   // empty when written straight
    std::FILE* file_ = nullptr;
    bool standard_output_ = false;
};

// A screenshot's name: the first of kalvorin-0001.png to kalvorin-99999.png
// that is free in `folder` (the current folder when empty), claimed by
// creating it empty, so that a window running beside takes another one. The
// file is then written as any output file is; remove it when that fails.
// The name is the folder's joined to the file's, or the file's alone; the
// error "no name free..." or "cannot write 'PATH': REASON".
Result<std::string> claim_screenshot_name(const std::string& folder = {});

}  // namespace kalvorin::front_ends
