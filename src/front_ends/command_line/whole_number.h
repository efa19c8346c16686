// The whole numbers of the command line, the page's settings and the key
// script: decimal digits alone (no sign, no space, no base prefix), read
// without ever wrapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kalvorin::front_ends {

// The most digits a number has: a number of 20 digits or more is refused
// whatever its value (leading zeros too), as 2^64 has 20.
inline constexpr std::size_t max_number_digits = 19;

// `text` as a number of at most `high`, or nothing: each digit is checked
// against `high` before it is added, so no value, however long, wraps
// round to a small one.
inline std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t high) {
    if (text.empty() || text.size() > max_number_digits) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (digit > high || value > (high - digit) / 10) return std::nullopt;  // value * 10 + digit > high
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace kalvorin::front_ends
