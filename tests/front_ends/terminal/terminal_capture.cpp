#include "terminal_capture.h"

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/rgb_png.h"

namespace kalvorin::terminal_test {

// A file that cannot be opened reads as an empty string, just as an empty file does.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Pixels are stored row after row, so (x, y) is at y * 320 + x. On failure `pixels` is left as it
// was.
bool read_frame(const std::string& dir, int index, std::vector<Rgb>& pixels) {
    kalvorin::test::RgbImage image;
    if (!kalvorin::test::read_frame_png(dir, index, image, "terminal_check")) return false;
    pixels.resize(320 * 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            pixels[static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)] = image.at(x, y);
    return true;
}

// --- Captures ---------------------------------------------------------------------------------

namespace {

// Assembles a UTF-8 sequence whose length the caller took from its first byte. The mask strips the
// length bits: for two bytes 0x7F >> 2 is 0x1F, so CC 85 gives 0x0C, then 0x0C << 6 | 0x05 =
// 0x305. A sequence cut off by the end of the text uses the bytes there are.
std::uint32_t code_point(const std::string& text, std::size_t at, std::size_t length) {
    const auto first = static_cast<unsigned char>(text[at]);
    std::uint32_t c = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t k = 1; k < length && at + k < text.size(); ++k)
        c = c << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return c;
}

// The combining marks a capture can hold (those of kitty's placeholders among them).
bool combining(std::uint32_t c) {
    constexpr std::uint32_t ranges[][2] = {
        {0x300, 0x36F},   {0x483, 0x489},   {0x591, 0x5C7},     {0x610, 0x61A},     {0x64B, 0x65F},
        {0x6D6, 0x6ED},   {0x730, 0x74A},   {0x7EB, 0x7F3},     {0x816, 0x82D},     {0x951, 0x954},
        {0xF82, 0xF87},   {0x135D, 0x135F}, {0x17DD, 0x17DD},   {0x193A, 0x193A},   {0x1A17, 0x1A17},
        {0x1A75, 0x1A7C}, {0x1B6B, 0x1B73}, {0x1CD0, 0x1CE0},   {0x1DC0, 0x1DFF},   {0x20D0, 0x20F0},
        {0x2CEF, 0x2CF1}, {0x2DE0, 0x2DFF}, {0xA66F, 0xA67D},   {0xA6F0, 0xA6F1},   {0xA8E0, 0xA8F1},
        {0xAAB0, 0xAAC1}, {0xFE20, 0xFE2F}, {0x10A0F, 0x10A0F}, {0x10A38, 0x10A38}, {0x1D185, 0x1D244},
    };
    // Both ends of a range are included; a single mark is listed as its own first and last.
    for (const auto& [first, last] : ranges)
        if (c >= first && c <= last) return true;
    return false;
}

}  // namespace

// Masking to eight bits holds each part to two digits, so the name is always ten characters and
// fits the buffer.
std::string rgb_name(long r, long g, long b) {
    char s[16];
    std::snprintf(s, sizeof s, "rgb:%02lX%02lX%02lX", r & 255, g & 255, b & 255);
    return s;
}

Lines parse_capture(const std::string& text) {
    Lines lines(1);
    // The style in force. It is declared outside the loop and not reset at a newline, so a colour
    // set on one line carries on to the next.
    Cell state;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A newline opens the next line at once, so text ending in one yields an empty last line.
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
                // A bare ESC [ m has no parameters and means a full reset, the same as 0.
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
                        // The index moves past the colour's own parameters, or they would be read
                        // as styles. In 38;5;196;7 the 5 and 196 are consumed and the 7 still sets
                        // reverse; left in place, the 5 would turn blink on.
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
            // Sequences with another final byte are dropped without making a cell. If the text
            // ends inside one, this steps past the end and the loop stops.
            i = j + 1;
        } else {
            std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            // A combining mark belongs to the cell before it.
            if (combining(code_point(text, i, length)) && !lines.back().empty()) {
                lines.back().back().text += text.substr(i, length);
            } else {
                Cell cell = state;
                cell.text = text.substr(i, length);
                lines.back().push_back(cell);
            }
            i += length;
        }
    }
    return lines;
}

// Returns the child's process id, or -1 if the fork fails. The caller owns `master` and must reap
// the child. `command` needs at least the program's name.
pid_t start_on_pty(const std::vector<std::string>& command, int columns, int rows, int& master,
                   const std::string& errors) {
    // The size is given to forkpty so that it is already set when the program first asks for it.
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(columns);
    ws.ws_row = static_cast<unsigned short>(rows);
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        setenv("TERM", "xterm-256color", 1);
        unsetenv("TMUX");
        // Without a file for errors, standard error goes to the pseudo-terminal and mixes with the
        // output.
        if (!errors.empty()) {
            if (std::FILE* f = std::freopen(errors.c_str(), "w", stderr); f == nullptr) _exit(126);
        }
        execvp(argv[0], argv.data());
        // Reached only if execvp fails. _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    return pid;
}

std::size_t image_end(const std::string& written, std::size_t from) {
    const std::size_t npos = std::string::npos;
    std::size_t first = npos;
    // Sixel: ESC P, numeric parameters, q, the data, ESC \ (other device
    // control strings, a capability query for one, have other characters before q).
    for (std::size_t at = written.find("\x1bP", from); at != npos; at = written.find("\x1bP", at + 2)) {
        const std::size_t q = written.find_first_not_of("0123456789;", at + 2);
        if (q == npos || written[q] != 'q') continue;
        if (const std::size_t end = written.find("\x1b\\", q); end != npos) first = std::min(first, end + 2);
        break;
    }
    // kitty: ESC _ G, the control data, ; the payload, ESC \; an image's last
    // chunk says m=0, or is its only one (a=T or a=t and no m=1).
    for (std::size_t at = written.find("\x1b_G", from); at != npos && at < first; at = written.find("\x1b_G", at + 3)) {
        const std::size_t end = written.find("\x1b\\", at);
        if (end == npos) break;
        const std::size_t payload = written.find(';', at);
        const std::string control = written.substr(at + 3, std::min(payload, end) - at - 3);
        const auto has = [&](const char* key) {
            for (std::size_t k = control.find(key); k != npos; k = control.find(key, k + 1))
                if (k == 0 || control[k - 1] == ',') return true;
            return false;
        };
        if (has("m=0") || ((has("a=T") || has("a=t")) && !has("m=1"))) {
            first = std::min(first, end + 2);
            break;
        }
    }
    return first;
}

}  // namespace kalvorin::terminal_test
