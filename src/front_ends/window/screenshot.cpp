#include "front_ends/window/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "front_ends/common/outputs.h"
#include "pc_emulated/vga_palette.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

struct Claimed {
    std::string name;    // "" when none could be claimed
    std::string reason;  // why not
};

// Claims the first free name, kalvorin-0001.png on, by creating it empty.
Claimed claim_name() {
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "kalvorin-%04d.png", n);
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            ::close(fd);
            return {name, {}};
        }
        if (errno != EEXIST) return {{}, "cannot write '" + std::string(name) + "': " + std::strerror(errno)};
    }
    return {{}, "no name free for a screenshot in this folder"};
}

// Writes the PNG. Returns an error message, or "".
std::string write_screen(const std::string& name, const ScreenTracker& shown) {
    if (shown.graphics())
        return write_indexed_png(name, shown.memory(), graphics_width, graphics_height, shown.palette());
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(text_width) * text_height);
    render_text_indices(shown.text_screen().shown(), indices.data());
    return write_indexed_png(name, indices.data(), text_width, text_height, default_palette);
}

}  // namespace

void take_screenshot(const ScreenTracker& shown) {
    const Claimed claimed = claim_name();
    if (claimed.name.empty()) {
        std::fprintf(stderr, "kalvorin: %s\n", claimed.reason.c_str());
        return;
    }
    if (const std::string error = write_screen(claimed.name, shown); !error.empty()) {
        std::remove(claimed.name.c_str());
        std::fprintf(stderr, "kalvorin: %s\n", error.c_str());
        return;
    }
    std::fprintf(stderr, "kalvorin: screenshot %s\n", claimed.name.c_str());
}

}  // namespace kalvorin::front_ends
