// Pixel planes for the drawing fuzz targets: each 64,000-byte plane sits
// between two guard zones of a known pattern, wide enough to catch any byte
// that a 16-bit offset plus a 16-bit count could reach, so a write outside the
// plane shows up as a changed guard byte even where AddressSanitizer sees a
// valid object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kalvorin::fuzz {

// Marks the targets' own checking loops, so that coverage tracing is spent on
// the code under test rather than on the loops that check it.
#define KALVORIN_FUZZ_CHECK __attribute__((no_sanitize("coverage")))

inline constexpr std::size_t plane_size = 64000;
inline constexpr std::size_t guard_size = 72 * 1024;  // > 65,535 + 65,535 - 64,000 and > 32,768
inline constexpr std::uint8_t guard_value = 0xCD;

struct GuardedPlane {
    std::uint8_t before[guard_size];
    std::uint8_t pixels[plane_size];
    std::uint8_t after[guard_size];

    void reset(std::uint8_t fill) {
        std::memset(before, guard_value, guard_size);
        std::memset(after, guard_value, guard_size);
        std::memset(pixels, fill, plane_size);
    }

    // The first guard byte that changed, as an offset from pixel 0 (negative
    // before the plane), or 0 when both guards are intact.
    KALVORIN_FUZZ_CHECK std::ptrdiff_t damaged_guard() const {
        static const auto intact = [] {
            static std::uint8_t bytes[guard_size];
            std::memset(bytes, guard_value, guard_size);
            return bytes;
        }();
        if (std::memcmp(before, intact, guard_size) == 0 && std::memcmp(after, intact, guard_size) == 0) return 0;
        for (std::size_t i = 0; i < guard_size; ++i)
            if (before[i] != guard_value)
                return static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(guard_size);
        for (std::size_t i = 0; i < guard_size; ++i)
            if (after[i] != guard_value) return static_cast<std::ptrdiff_t>(plane_size + i);
        return 0;
    }
};

// The plane that pc::plane_at hands out, whatever Surface is asked for.
extern GuardedPlane* current_plane;

// pc::division_by_zero throws this instead of ending the process.
struct DivisionStop {};

}  // namespace kalvorin::fuzz
