// The nice value of each of the process's threads, as /proc tells it.
#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/work_folder.h"

namespace kalvorin::testing {

// By thread id.
inline std::map<int, int> thread_nice_values() {
    std::map<int, int> nice;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        const std::string stat = read_file(task.path() / "stat");
        // After the command's name in parentheses: state is field 3, nice 19.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; i <= 19 && fields >> field; ++i) {}
        nice[std::stoi(task.path().filename().string())] = std::stoi(field);
    }
    return nice;
}

}  // namespace kalvorin::testing
