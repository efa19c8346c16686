#include "front_ends/terminal/terminal_study.h"

#include <cstdio>

namespace kalvorin::front_ends {

int run_terminal_study(const Options&) {
    std::fprintf(stderr, "kalvorin: the terminal has no study mode yet\n");
    return 1;
}

}  // namespace kalvorin::front_ends
