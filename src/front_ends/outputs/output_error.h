// How a step of the outputs tells that it failed: an Error holding the one
// line said on standard error (after "kalvorin: "), or no Error at all when
// the step went well.
//
//     if (const Error error = outputs.finish()) fail(error.message());
#pragma once

#include <string>
#include <utility>

namespace kalvorin::front_ends {

class [[nodiscard]] Error {
public:
    // Nothing went wrong.
    Error() = default;

    // What went wrong, in one line.
    explicit Error(std::string message) : failed_(true), message_(std::move(message)) {}

    // True when something went wrong.
    explicit operator bool() const { return failed_; }

    const std::string& message() const { return message_; }

private:
    bool failed_ = false;
    std::string message_;
};

}  // namespace kalvorin::front_ends
