// 16-bit two's-complement arithmetic, the machine word of the program.
//
// Every value the program computes with is a 16-bit signed or unsigned word
// that wraps modulo 65536 without any check. These helpers make each wrap,
// each floor and each truncation visible at the place it happens. They widen
// to 32 bits, compute exactly, and convert back; conversion to a narrower
// integer type is modular and well defined, so none of them can overflow.
#pragma once

#include <cstdint>

namespace kalvorin {

// Reduces a wider value to 16 bits, modulo 65536, read as signed.
constexpr std::int16_t wrap16(std::int32_t v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)));
}

constexpr std::int16_t add16(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} + b); }
constexpr std::int16_t sub16(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} - b); }
constexpr std::int16_t neg16(std::int16_t a) { return wrap16(-std::int32_t{a}); }

// The low 16 bits of the product, as IMUL with a 16-bit result leaves them.
constexpr std::int16_t mul16(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} * b); }

// The exact 32-bit product of two 16-bit values (never more than 2^30 in magnitude).
constexpr std::int32_t mul32(std::int16_t a, std::int16_t b) { return std::int32_t{a} * b; }

// Arithmetic shift right: floors towards minus infinity (-1 >> n is -1).
constexpr std::int32_t floor_shift_right32(std::int32_t v, int bits) { return v >> bits; }

// Shift left within 16 bits; the bits shifted out are lost.
constexpr std::int16_t shift_left16(std::int16_t a, int bits) {
    return wrap16(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(a)) << bits));
}

// The same 16 bits read as unsigned, and back.
constexpr std::uint16_t as_unsigned16(std::int16_t a) { return static_cast<std::uint16_t>(a); }
constexpr std::int16_t as_signed16(std::uint16_t a) { return static_cast<std::int16_t>(a); }

// Logical shift right of an unsigned word: zeros come in from the top.
constexpr std::uint16_t logical_shift_right16(std::uint16_t a, int bits) {
    return static_cast<std::uint16_t>(a >> bits);
}

// Unsigned 16-bit addition, modulo 65536.
constexpr std::uint16_t add16u(std::uint16_t a, std::uint16_t b) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(a) + b);
}

// Signed 16-bit division, quotient truncated towards zero, remainder dropped.
// The one quotient that does not fit, -32768 / -1, wraps to -32768. The
// divisor must not be 0.
constexpr std::int16_t truncating_divide16(std::int16_t a, std::int16_t b) { return wrap16(std::int32_t{a} / b); }

}  // namespace kalvorin
