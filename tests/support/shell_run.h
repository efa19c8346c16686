// Runs the executable through the shell, as the tests of its command line
// write it: `'KALVORIN_BINARY' ARGUMENTS`, the arguments as the shell reads
// them, standard input from /dev/null.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/work_folder.h"

namespace kalvorin::testing {

struct ShellRun {
    int exit_code = -1;  // -1 where it did not exit
    std::string out, err;
};

// Its standard error is caught in the file `err` and, where `out` is given,
// its standard output in `out` (otherwise it goes to /dev/null); both are
// read back and removed.
inline ShellRun run_through_shell(const std::string& arguments, const std::filesystem::path& err,
                                  const std::filesystem::path& out = {}) {
    std::string command = "'";
    command += KALVORIN_BINARY;
    command += "' ";
    command += arguments;
    if (out.empty()) {
        command += " >/dev/null";
    } else {
        command += " >'";
        command += out.string();
        command += '\'';
    }
    command += " 2>'";
    command += err.string();
    command += "' </dev/null";
    const int status = std::system(command.c_str());
    ShellRun r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, out.empty() ? "" : read_file(out), read_file(err)};
    std::error_code ignored;
    if (!out.empty()) std::filesystem::remove(out, ignored);
    std::filesystem::remove(err, ignored);
    return r;
}

}  // namespace kalvorin::testing
