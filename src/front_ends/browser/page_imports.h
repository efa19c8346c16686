// What the page's script gives the WebAssembly (its imports) and how the
// WebAssembly's functions are named for it (its exports).
#pragma once

#include <cstdint>

#define KALVORIN_PAGE_IMPORT(name) __attribute__((import_module("kalvorin"), import_name(#name)))
#define KALVORIN_PAGE_EXPORT(name) extern "C" __attribute__((export_name(#name)))

extern "C" {
// performance.now(), in milliseconds.
KALVORIN_PAGE_IMPORT(now) double page_now();
// Suspends the program until the page's clock reaches `until_ms` (or, with
// `until_key`, until a key comes). The only import that suspends.
KALVORIN_PAGE_IMPORT(sleep) void page_sleep(double until_ms, int until_key);
// A whole frame has just reached the display memory; the DAC's generation
// (bumped on every change of the DAC) at that moment, and the refresh the
// emulated time is in (the emulated time in dots / 359,200), by which the
// page's recordings time their frames.
KALVORIN_PAGE_IMPORT(frame_written) void page_frame_written(double dac_generation, double refresh);
// The program has ended with this exit code; does not return (the script
// throws, out of every call of the WebAssembly's under way).
KALVORIN_PAGE_IMPORT(ended) void page_ended(int code);
}

namespace kalvorin::front_ends {

// performance.now() in nanoseconds: the pacers' real clock.
inline std::int64_t page_nanoseconds() { return static_cast<std::int64_t>(page_now() * 1e6); }

}  // namespace kalvorin::front_ends
