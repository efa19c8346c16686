// The line a step of the outputs or the command line refused with, or ""
// when it went well, for a test to compare with the line it expects.
#pragma once

#include <string>

#include "front_ends/outputs/result.h"

namespace kalvorin::testing {

inline std::string error_line(const front_ends::Error& error) { return error ? error.message() : std::string(); }

template <class T>
std::string error_line(const front_ends::Result<T>& result) {
    return result ? std::string() : result.error().message();
}

}  // namespace kalvorin::testing
