#include "front_ends/window/window_study.h"

#include <cstdio>

namespace kalvorin::front_ends {

int run_window_study(const Options&, NoDisplayFallback) {
    std::fprintf(stderr, "kalvorin: the window has no study mode yet\n");
    return 1;
}

}  // namespace kalvorin::front_ends
