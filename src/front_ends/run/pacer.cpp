#include "front_ends/run/pacer.h"

#include <chrono>

#include "front_ends/picture/picture.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

std::int64_t steady_nanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t Pacer::dots_at_rate(std::int64_t ns) const {
    const std::int64_t dots = dots_from_nanoseconds(ns > 0 ? ns : 0);
    return rate_.emulated == rate_.real ? dots : dots * rate_.emulated / rate_.real;
}

std::int64_t Pacer::nanoseconds_at_rate(std::int64_t dots) const {
    if (dots <= 0) return 0;
    if (rate_.emulated == rate_.real) return nanoseconds_for_dots(dots);
    // The real dots by which `dots` emulated ones have passed, rounded up.
    return nanoseconds_for_dots((dots * rate_.real + rate_.emulated - 1) / rate_.emulated);
}

std::int64_t Pacer::real_dots() const { return dots_at_rate(clock_() - epoch_ns_); }

std::int64_t Pacer::real_time_of(std::int64_t dots) const { return epoch_ns_ + nanoseconds_at_rate(dots); }

void Pacer::begin_hold() {
    if (holding_) return;
    holding_ = true;
    held_from_ns_ = clock_();
}

void Pacer::end_hold() {
    if (!holding_) return;
    holding_ = false;
    epoch_ns_ += clock_() - held_from_ns_;
}

std::int64_t Pacer::shown_time() {
    if (!holding_) return real_time() ? now() : time();
    return time() + dots_at_rate(clock_() - held_from_ns_);
}

std::int64_t Pacer::next_blink_turn() {
    const std::int64_t refresh = refresh_index(shown_time());
    const std::int64_t turn = (refresh / blink_refreshes + 1) * blink_refreshes * dots_per_refresh;
    if (!holding_) return real_time_of(turn);
    return held_from_ns_ + nanoseconds_at_rate(turn - time());
}

void Pacer::set_rate(Rate rate) {
    if (rate.emulated <= 0 || rate.real <= 0) return;
    const std::int64_t now_ns = clock_();
    const std::int64_t dots = dots_at_rate(now_ns - epoch_ns_);
    rate_ = rate;
    epoch_ns_ = now_ns - nanoseconds_at_rate(dots);
}

}  // namespace kalvorin::front_ends
