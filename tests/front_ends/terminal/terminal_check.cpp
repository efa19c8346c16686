// Checks what the terminal front end showed, for the terminal test.
//
//   terminal_check title CAPTURE [LEFT TOP [LINES]]
//       CAPTURE (tmux capture-pane -p -e) shows the title screen's twenty
//       lines (or its first LINES) with their top left at column LEFT, row
//       TOP of the pane (0-based; by default the top left), light grey on
//       black (SGR 37 on 40), and nothing left of them.
//   terminal_check frame-colours FRAME_DIR FIRST LAST
//       Prints the colours, other than black, that frames FIRST-LAST of
//       FRAME_DIR/frame-NNNNN.png have, one a line (rgb:RRGGBB).
//   terminal_check colours CAPTURE COLOURS
//       CAPTURE shows at least two of the colours listed in COLOURS.
//       Prints them.
//   terminal_check sixel STREAM FRAME_DIR FIRST LAST
//       The last whole sixel image in STREAM (what the front end wrote),
//       decoded by libsixel and shrunk back by the whole factors its size
//       shows, is one of frames FIRST-LAST, colours included; the rest of
//       the image is black. Prints its number.
//   terminal_check pty KALVORIN ARG...
//       Runs KALVORIN ARG... on a new pseudo-terminal that answers no query
//       (no terminal emulator is there), types Enter, Space, Space a second
//       apart, and expects exit code 0 within 30 seconds.
//
// Exit code 0 when the check holds, 1 when it does not, 2 on a bad file.
#include <pty.h>
#include <sixel/sixel.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

#include "support/expected_title.h"
#include "support/rgb_png.h"

namespace {

using Rgb = std::uint32_t;  // 0xRRGGBB

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frame `index` of a headless run's frame folder, as 0xRRGGBB pixels.
bool read_frame(const std::string& dir, int index, std::vector<Rgb>& pixels) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%05d.png", index);
    kalvorin::test::RgbImage image;
    if (!kalvorin::test::read_rgb_png(dir + name, image, "terminal_check") || image.width != 320 || image.height != 200)
        return false;
    pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)] = image.at(x, y);
    return true;
}

// --- Captures ---------------------------------------------------------------------------------

// One cell of a capture: its character (UTF-8) and colours as SGR left them.
struct Cell {
    std::string text;
    std::string foreground = "default", background = "default";  // "16:N" or "rgb:RRGGBB"
    bool blink = false, reverse = false;
};
using Lines = std::vector<std::vector<Cell>>;

std::string rgb_name(long r, long g, long b) {
    char s[16];
    std::snprintf(s, sizeof s, "rgb:%02lX%02lX%02lX", r & 255, g & 255, b & 255);
    return s;
}

// tmux's capture with -e: text with SGR sequences, the attributes carried on
// from line to line.
Lines parse_capture(const std::string& text) {
    Lines lines(1);
    Cell state;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            lines.emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < text.size() && text[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == ';')) ++j;
            if (j < text.size() && text[j] == 'm') {
                std::vector<long> p;
                std::stringstream ss(text.substr(i + 2, j - i - 2));
                std::string item;
                while (std::getline(ss, item, ';')) p.push_back(item.empty() ? 0 : std::atol(item.c_str()));
                if (p.empty()) p.push_back(0);
                for (std::size_t k = 0; k < p.size(); ++k) {
                    const long v = p[k];
                    if (v == 0)
                        state = Cell{};
                    else if (v == 5)
                        state.blink = true;
                    else if (v == 25)
                        state.blink = false;
                    else if (v == 7)
                        state.reverse = true;
                    else if (v == 27)
                        state.reverse = false;
                    else if (v >= 30 && v <= 37)
                        state.foreground = "16:" + std::to_string(v - 30);
                    else if (v >= 90 && v <= 97)
                        state.foreground = "16:" + std::to_string(v - 90 + 8);
                    else if (v >= 40 && v <= 47)
                        state.background = "16:" + std::to_string(v - 40);
                    else if (v >= 100 && v <= 107)
                        state.background = "16:" + std::to_string(v - 100 + 8);
                    else if (v == 39)
                        state.foreground = "default";
                    else if (v == 49)
                        state.background = "default";
                    else if ((v == 38 || v == 48) && k + 1 < p.size()) {
                        std::string colour;
                        if (p[k + 1] == 5 && k + 2 < p.size()) {
                            colour = "256:" + std::to_string(p[k + 2]);
                            k += 2;
                        } else if (p[k + 1] == 2 && k + 4 < p.size()) {
                            colour = rgb_name(p[k + 2], p[k + 3], p[k + 4]);
                            k += 4;
                        }
                        (v == 38 ? state.foreground : state.background) = colour;
                    }
                }
            }
            i = j + 1;
        } else {
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            Cell cell = state;
            cell.text = text.substr(i, length);
            lines.back().push_back(cell);
            i += length;
        }
    }
    return lines;
}

int check_title(const std::string& capture_path, int left, int top, int count) {
    const Lines lines = parse_capture(read_file(capture_path));
    int faults = 0;
    for (int row = 0; row < count; ++row) {
        const std::string expected = kalvorin::testing::expected_title_lines[row];
        const std::vector<Cell> empty;
        const auto at = static_cast<std::size_t>(top + row);
        const std::vector<Cell>& line = at < lines.size() ? lines[at] : empty;
        // The screen's 80 cells from LEFT; blanks before them.
        const std::size_t first = std::min(line.size(), static_cast<std::size_t>(left));
        const std::size_t end = std::min(line.size(), first + 80);
        std::string before, shown;
        for (std::size_t column = 0; column < first; ++column) before += line[column].text;
        for (std::size_t column = first; column < end; ++column) shown += line[column].text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        std::string want = expected;
        while (!want.empty() && want.back() == ' ') want.pop_back();
        if (shown != want || before.find_first_not_of(' ') != std::string::npos) {
            std::fprintf(stderr, "terminal_check: line %d is \"%s\" after \"%s\", not \"%s\" after %d blanks\n",
                         top + row + 1, shown.c_str(), before.c_str(), want.c_str(), left);
            ++faults;
            continue;
        }
        // Attribute 07h: light grey (the terminal's white, 37) on black (40), not blinking.
        for (std::size_t column = first; column < end; ++column) {
            const Cell& cell = line[column];
            if (cell.foreground != "16:7" || cell.background != "16:0" || cell.blink || cell.reverse) {
                std::fprintf(stderr, "terminal_check: line %d column %zu is in %s on %s%s%s, not 37 on 40\n",
                             top + row + 1, column + 1, cell.foreground.c_str(), cell.background.c_str(),
                             cell.blink ? ", blinking" : "", cell.reverse ? ", reversed" : "");
                ++faults;
                break;
            }
        }
    }
    if (faults != 0) return 1;
    if (left == 0 && top == 0 && count == 20)
        std::printf("the title's twenty lines, light grey on black\n");
    else
        std::printf("the title's first %d lines at column %d, row %d, light grey on black\n", count, left + 1, top + 1);
    return 0;
}

// The colours other than black that frames FIRST-LAST have, one a line.
int list_colours(const std::string& frame_dir, int first, int last) {
    std::set<std::string> in_frames;
    std::vector<Rgb> pixels;
    for (int index = first; index <= last; ++index) {
        if (!read_frame(frame_dir, index, pixels)) return 2;
        for (Rgb c : pixels)
            if (c != 0) in_frames.insert(rgb_name(c >> 16, c >> 8, c));
    }
    for (const std::string& colour : in_frames) std::printf("%s\n", colour.c_str());
    return 0;
}

int check_colours(const std::string& capture_path, const std::string& colours_path) {
    const Lines lines = parse_capture(read_file(capture_path));
    std::set<std::string> shown;
    for (const auto& line : lines)
        for (const Cell& cell : line) {
            if (cell.text != " " && cell.text != "\xC2\xA0") shown.insert(cell.foreground);
            shown.insert(cell.background);
        }
    std::set<std::string> in_frames;
    std::istringstream list(read_file(colours_path));
    for (std::string colour; std::getline(list, colour);) in_frames.insert(colour);
    std::string common;
    int count = 0;
    for (const std::string& colour : shown)
        if (in_frames.count(colour) != 0) {
            common += ' ' + colour;
            ++count;
        }
    if (count < 2) {
        std::fprintf(stderr, "terminal_check: the capture shows %d of the colours in %s:%s (of %zu shown)\n", count,
                     colours_path.c_str(), common.c_str(), shown.size());
        return 1;
    }
    std::printf("%d of the frames' colours:%s\n", count, common.c_str());
    return 0;
}

// --- Sixel -------------------------------------------------------------------------------------

// Sixel colour registers hold percentages (0-100), so an 8-bit colour comes
// back within 255/200 of itself, rounded twice: at most 2 off.
bool near(Rgb a, Rgb b) {
    for (int shift : {16, 8, 0}) {
        const int d = static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255);
        if (d > 2 || d < -2) return false;
    }
    return true;
}

int check_sixel(const std::string& stream_path, const std::string& frame_dir, int first, int last) {
    const std::string stream = read_file(stream_path);
    // The last device control string that is a whole sixel image: ESC P ... q ... ESC \.
    std::size_t end = stream.rfind("\x1b\\");
    std::size_t start = std::string::npos;
    while (end != std::string::npos && end > 0) {
        start = stream.rfind("\x1bP", end);
        if (start != std::string::npos) {
            const std::size_t q = stream.find('q', start);
            if (q != std::string::npos && q < end) break;
        }
        end = end >= 1 ? stream.rfind("\x1b\\", end - 1) : std::string::npos;
        start = std::string::npos;
    }
    if (start == std::string::npos) {
        std::fprintf(stderr, "terminal_check: no whole sixel image in %s\n", stream_path.c_str());
        return 1;
    }
    std::string image = stream.substr(start, end + 2 - start);
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    if (SIXEL_FAILED(sixel_decode_raw(reinterpret_cast<unsigned char*>(image.data()), static_cast<int>(image.size()),
                                      &pixels, &width, &height, &palette, &colours, nullptr))) {
        std::fprintf(stderr, "terminal_check: libsixel cannot decode the image\n");
        return 1;
    }
    std::vector<Rgb> decoded(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const unsigned char* p = &palette[3 * static_cast<std::size_t>(pixels[i])];
        decoded[i] = static_cast<Rgb>(p[0]) << 16 | static_cast<Rgb>(p[1]) << 8 | p[2];
    }
    std::free(pixels);
    std::free(palette);

    // Whole factors: the frame fills all but less than a cell of the image.
    const int fx = width / 320, fy = height / 200;
    if (fx < 1 || fy < 1) {
        std::fprintf(stderr, "terminal_check: the image is %dx%d, smaller than the frame\n", width, height);
        return 1;
    }
    std::vector<Rgb> small(320 * 200);
    long uneven = 0, not_black = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb c =
                decoded[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
            if (x >= 320 * fx || y >= 200 * fy) {
                not_black += !near(c, 0);
                continue;
            }
            const std::size_t at = static_cast<std::size_t>(y / fy * 320 + x / fx);
            if (x % fx == 0 && y % fy == 0)
                small[at] = c;
            else
                uneven += c != small[at];
        }
    if (uneven != 0 || not_black != 0) {
        std::fprintf(stderr,
                     "terminal_check: the %dx%d image is not the frame in %dx%d blocks: %ld pixels uneven, "
                     "%ld beyond the frame not black\n",
                     width, height, fx, fy, uneven, not_black);
        return 1;
    }
    long best = -1;
    int best_index = -1;
    std::vector<Rgb> frame;
    for (int index = first; index <= last; ++index) {
        if (!read_frame(frame_dir, index, frame)) return 2;
        long d = 0;
        for (std::size_t i = 0; i < frame.size(); ++i) d += !near(frame[i], small[i]);
        if (d == 0) {
            std::printf("frame %d at %dx%d (%dx%d pixels, %d colours)\n", index, fx, fy, width, height, colours);
            return 0;
        }
        if (best < 0 || d < best) {
            best = d;
            best_index = index;
        }
    }
    std::fprintf(stderr, "terminal_check: the image is none of frames %d-%d; the nearest, %d, differs in %ld pixels\n",
                 first, last, best_index, best);
    return 1;
}

// --- A terminal that answers nothing -------------------------------------------------------------

int check_pty(const std::vector<std::string>& command) {
    int master = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) {
        std::perror("terminal_check: forkpty");
        return 2;
    }
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("TERM", "xterm-256color", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const char* keys[] = {"\r", " ", " "};
    std::size_t typed = 0;
    auto next_key = begin + std::chrono::seconds(1);
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buffer[65536];
            if (read(master, buffer, sizeof buffer) <= 0) {
                // The other side has closed; the process is ending.
            }
        }
        if (typed < 3 && Clock::now() >= next_key) {
            if (write(master, keys[typed], 1) != 1) break;
            ++typed;
            next_key = Clock::now() + std::chrono::seconds(1);
        }
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (Clock::now() - begin > std::chrono::seconds(30)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "terminal_check: the program did not end within 30 s on a silent terminal\n");
            return 1;
        }
    }
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || typed != 3) {
        std::fprintf(stderr, "terminal_check: on a silent terminal the program ended with status %d after %zu keys\n",
                     status, typed);
        return 1;
    }
    std::printf("a terminal that answers nothing: exit code 0 after Enter, Space, Space\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "title") return check_title(args[1], 0, 0, 20);
    if ((args.size() == 4 || args.size() == 5) && args[0] == "title") {
        const int count = args.size() == 5 ? std::atoi(args[4].c_str()) : 20;
        if (count < 1 || count > 20) return 2;
        return check_title(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()), count);
    }
    if (args.size() == 4 && args[0] == "frame-colours")
        return list_colours(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
    if (args.size() == 3 && args[0] == "colours") return check_colours(args[1], args[2]);
    if (args.size() == 5 && args[0] == "sixel")
        return check_sixel(args[1], args[2], std::atoi(args[3].c_str()), std::atoi(args[4].c_str()));
    if (args.size() >= 2 && args[0] == "pty") return check_pty({args.begin() + 1, args.end()});
    std::fprintf(stderr,
                 "usage: terminal_check title CAPTURE [LEFT TOP [LINES]]\n"
                 "       terminal_check frame-colours FRAME_DIR FIRST LAST\n"
                 "       terminal_check colours CAPTURE COLOURS\n"
                 "       terminal_check sixel STREAM FRAME_DIR FIRST LAST\n"
                 "       terminal_check pty KALVORIN ARG...\n");
    return 2;
}
