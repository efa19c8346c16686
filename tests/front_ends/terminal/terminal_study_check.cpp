// The study mode on a terminal that draws sixel (or kitty) images: a run
// typed a key list, and its last view against the headless run's frame.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "played_output.h"
#include "terminal_capture.h"
#include "terminal_checks.h"

namespace kalvorin::terminal_test {

namespace {

// The bytes a terminal of xterm's kind sends for a key named as tmux's
// send-keys names it (or a character as itself).
std::string key_bytes(const std::string& name) {
    // A name not listed is sent as it stands, so "q" types q. In S-Right the 2 is xterm's modifier
    // for Shift.
    if (name == "Escape") return "\x1b";
    if (name == "Space") return " ";
    if (name == "Enter") return "\r";
    if (name == "Right") return "\x1b[C";
    if (name == "Left") return "\x1b[D";
    if (name == "Up") return "\x1b[A";
    if (name == "Down") return "\x1b[B";
    if (name == "S-Right") return "\x1b[1;2C";
    if (name == "PageDown") return "\x1b[6~";
    if (name == "PageUp") return "\x1b[5~";
    if (name == "Home") return "\x1b[H";
    if (name == "End") return "\x1b[F";
    return name;
}

// The view shown against frame INDEX enlarged, nearest neighbour, into the
// largest centred 4:3 picture, black around it.
int compare_view(const std::vector<Rgb>& shown, int w, int h, const std::string& frame_dir, int index, bool overlaid,
                 const std::string& what) {
    // Returns 0 when the view is as expected, 1 when it is not, and 2 when the frame cannot be
    // read.
    std::vector<Rgb> frame;
    if (!read_frame(frame_dir, index, frame)) return 2;
    // The divisions round down: a view of 800x500 gives a picture of 666x499 at 67,0, so its
    // bottom row already counts as border and must be black.
    const int pw = std::min(w, h * 4 / 3), ph = pw * 3 / 4;
    const int px = (w - pw) / 2, py = (h - ph) / 2;
    long differ = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= px && x < px + pw && y >= py && y < py + ph;
            // Multiplying before dividing keeps the precision, and the row is rounded down before
            // it is multiplied by 320. In the 800x500 view pixel 400,250 takes frame row 100,
            // column 160.
            const Rgb want =
                inside ? frame[static_cast<std::size_t>((y - py) * 200 / ph * 320 + (x - px) * 320 / pw)] : 0;
            // The mask drops the top byte, which check_study_view uses to mark undrawn pixels.
            differ +=
                !sixel_near(shown[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x] & 0xFFFFFFu, want);
        }
    // With an overlay expected, fewer than 100 differing pixels mean that it is not there, and
    // there is no upper limit; otherwise a single differing pixel fails.
    if (overlaid ? differ < 100 : differ != 0) {
        std::fprintf(stderr,
                     "terminal_check: the %dx%d view differs from frame %d enlarged (%dx%d at %d,%d) in %ld pixels\n",
                     w, h, index, pw, ph, px, py, differ);
        return 1;
    }
    if (overlaid)
        std::printf("the %dx%d view (%s) is frame %d enlarged with %ld pixels overlaid\n", w, h, what.c_str(), index,
                    differ);
    else
        std::printf("the %dx%d view (%s) is frame %d enlarged to %dx%d, black around it\n", w, h, what.c_str(), index,
                    pw, ph);
    return 0;
}

// Whether a whole view was written from `from` on: an image, and after it
// the cursor hidden, which ends each drawing of the view (the status line
// comes between).
bool view_written(const std::string& written, std::size_t from) {
    const std::size_t image = image_end(written, from);
    return image != std::string::npos && written.find("\x1b[?25l", image) != std::string::npos;
}

}  // namespace

int run_study_on_sixel_terminal(const std::string& out_path, const std::vector<std::string>& keys,
                                const std::vector<std::string>& command, const TerminalCells& cells) {
    int master = -1;
    const pid_t pid = start_on_pty(command, cells.columns, cells.rows, master);
    if (pid < 0) return 2;
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    std::size_t typed = 0;
    auto next_key = begin + std::chrono::milliseconds(std::atoi(keys.empty() ? "0" : keys[0].c_str()));
    const std::string cell_answer =
        "\x1b[6;" + std::to_string(cells.cell_height) + ';' + std::to_string(cells.cell_width) + 't';
    std::string written, pending;
    std::size_t key_at = 0;  // what had been written at the last key
    int status = 0;
    bool ended = false;
    while (Clock::now() - begin < std::chrono::seconds(90)) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buffer[65536];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                written.append(buffer, static_cast<std::size_t>(n));
                pending.append(buffer, static_cast<std::size_t>(n));
                // The device attributes (with sixel) and the cell's size, as asked.
                std::string answers;
                for (std::size_t at; (at = pending.find("\x1b[16t")) != std::string::npos; pending.erase(at, 5))
                    answers += cell_answer;
                for (std::size_t at; (at = pending.find("\x1b[c")) != std::string::npos; pending.erase(at, 3))
                    answers += "\x1b[?62;4;22c";
                // With `kitty`, the kitty protocol's query too.
                for (std::size_t at; cells.kitty && (at = pending.find("\x1b_Gi=31,")) != std::string::npos;
                     pending.erase(at, 9))
                    answers += "\x1b_Gi=31;OK\x1b\\";
                if (pending.size() > 16) pending.erase(0, pending.size() - 16);
                if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) break;
            }
        }
        // KEYS: MS:NAME, the key typed MS milliseconds after the one before,
        // once the view asked for before it (the first, or the one the key
        // before changed) has been drawn (30 s at most); what was written
        // before it goes to OUT.N.
        if (typed < keys.size() && Clock::now() >= next_key &&
            (view_written(written, key_at) || Clock::now() >= next_key + std::chrono::seconds(30))) {
            const std::string& item = keys[typed];
            const std::size_t colon = item.find(':');
            std::ofstream(out_path + '.' + std::to_string(typed), std::ios::binary) << written;
            const std::string bytes = key_bytes(item.substr(colon + 1));
            if (write(master, bytes.data(), bytes.size()) < 0) break;
            ++typed;
            key_at = written.size();
            if (typed < keys.size())
                next_key = Clock::now() + std::chrono::milliseconds(std::atoi(keys[typed].c_str()));
        }
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    std::ofstream(out_path + ".end", std::ios::binary) << written;
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || typed != keys.size()) {
        std::fprintf(stderr, "terminal_check: the study on the sixel terminal ended with status %d after %zu keys%s\n",
                     status, typed, ended ? "" : " (killed after 90 s)");
        return 1;
    }
    return 0;
}

// Paints the sixel images onto an empty view, makes sure that they cover it, and leaves the
// comparison with the frame to compare_view, whose result it returns.
int check_study_view(const std::string& stream_path, const std::string& frame_dir, int index, bool overlaid, int width,
                     int height) {
    const std::string stream = read_file(stream_path);
    // The sixel images since the last clear, each at the row the cursor was
    // moved to before it (cells of 10x20 pixels), the later over the earlier.
    const int cell_height = 20;
    std::vector<SixelImage> images;
    if (!read_sixel_images(stream, images)) return 1;
    // The start value has a top byte that no 0xRRGGBB colour has, so a pixel drawn black still
    // differs from one never drawn.
    std::vector<Rgb> shown(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u);
    int w = 0, colours = 0;
    for (const SixelImage& image : images) {
        // Rows count from 1: row 3 starts at pixel row 40, and a row below 1 is taken as the
        // first. Each image is painted from the left edge.
        const int y0 = (std::max(image.row, 1) - 1) * cell_height;
        for (int y = 0; y < image.height && y0 + y < height; ++y)
            for (int x = 0; x < image.width && x < width; ++x)
                shown[static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(width) + x] =
                    image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + x];
        // The width is noted before clipping, so an image wider than the view fails below as well
        // as one too narrow.
        w = std::max(w, image.width);
        colours = std::max(colours, image.colours);
    }
    const int count = static_cast<int>(images.size());
    long unset = 0;
    for (Rgb c : shown) unset += c == 0xFF000000u;
    if (count == 0 || w != width || unset != 0) {
        std::fprintf(stderr, "terminal_check: %d sixel images %d pixels wide leave %ld of the %dx%d view undrawn\n",
                     count, w, unset, width, height);
        return 1;
    }
    return compare_view(shown, width, height, frame_dir, index, overlaid,
                        std::to_string(count) + " sixel images, up to " + std::to_string(colours) + " colours");
}

int check_kitty_view(const std::string& stream_path, const std::string& frame_dir, int index, bool overlaid, int width,
                     int height) {
    const std::string stream = read_file(stream_path);
    // The last image transmitted whole: its commands' data, from the one
    // that says a=T to the one that says m=0.
    const std::size_t first = stream.rfind("\x1b_Ga=T");
    if (first == std::string::npos) {
        std::fprintf(stderr, "terminal_check: no kitty image in %s\n", stream_path.c_str());
        return 1;
    }
    std::string keys, data;
    bool ended = false;
    for (std::size_t at = first; at < stream.size() && !ended;) {
        const std::size_t semicolon = stream.find(';', at), end = stream.find("\x1b\\", at);
        // A command without a payload or without an end stops the walk, and the image then counts
        // as not whole.
        if (semicolon == std::string::npos || end == std::string::npos || semicolon > end) break;
        const std::string control = stream.substr(at + 3, semicolon - at - 3);
        // Only the first command's keys describe the image; those of later chunks are read just
        // for m=0.
        if (keys.empty()) keys = control;
        data += stream.substr(semicolon + 1, end - semicolon - 1);
        ended = control.find("m=0") != std::string::npos;
        at = stream.find("\x1b_G", end);
        if (at == std::string::npos) break;
    }
    // Width and height must stand side by side in the keys, as "s=800,v=480" for a view of that
    // size.
    const std::string want = "s=" + std::to_string(width) + ",v=" + std::to_string(height);
    if (!ended || keys.find("f=24") == std::string::npos || keys.find("o=z") == std::string::npos ||
        keys.find(want) == std::string::npos) {
        std::fprintf(stderr, "terminal_check: the last kitty image (%s) is not a whole %dx%d one of 24 bits, zlib\n",
                     keys.c_str(), width, height);
        return 1;
    }
    std::vector<Rgb> shown;
    if (!kitty_pixels(data, width, height, shown)) {
        std::fprintf(stderr, "terminal_check: the kitty image does not inflate to %dx%d pixels\n", width, height);
        return 1;
    }
    return compare_view(shown, width, height, frame_dir, index, overlaid, "a kitty image, " + keys);
}

}  // namespace kalvorin::terminal_test
