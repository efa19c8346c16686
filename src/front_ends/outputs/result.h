// How a step of the outputs or the command line tells that it failed: an
// Error holding the one line said on standard error (after "kalvorin: "), or
// no Error at all when the step went well; a Result<T> is the value a step
// gives, or the Error it met instead.
//
//     if (const Error error = outputs.finish()) fail(error.message());
//
//     Result<Options> parsed = parse_options(argc, argv);
//     if (!parsed) return usage_error(parsed.error().message());
//     run(*parsed);
#pragma once

#include <optional>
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

template <class T>
class [[nodiscard]] Result {
public:
    // The value: the step went well.
    Result(T value) : value_(std::move(value)) {}

    // The step failed (the error must be one: Error() is no failure).
    Result(Error error) : error_(std::move(error)) {
        if (!error_) error_ = Error("internal error: a failed step gave no reason");
    }

    // True when the step went well.
    explicit operator bool() const { return value_.has_value(); }
    bool ok() const { return value_.has_value(); }

    // The value; only when ok().
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }

    // What went wrong; no Error when ok().
    const Error& error() const { return error_; }

private:
    std::optional<T> value_;
    Error error_;
};

}  // namespace kalvorin::front_ends
