// A terminal outside tmux that draws kitty images, and what it was given.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <vector>

#include "played_output.h"
#include "terminal_capture.h"
#include "terminal_checks.h"

namespace kalvorin::terminal_test {

namespace {

// The UTF-8 of code point c.
std::string utf8(std::uint32_t c) {
    // The lead byte's high bits tell the length, and each later byte carries six bits. U+0305
    // gives CC 85; the placeholder U+10EEEE takes the last branch and gives F4 8E BB AE.
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | c >> 6);
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | c >> 12);
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | c >> 18);
        s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

// The first diacritics of kitty's placeholders (rows and columns 0-29),
// from the protocol's table.
constexpr std::uint32_t first_diacritics[30] = {0x305, 0x30D, 0x30E, 0x310, 0x312, 0x33D, 0x33E, 0x33F, 0x346, 0x34A,
                                                0x34B, 0x34C, 0x350, 0x351, 0x352, 0x357, 0x35B, 0x363, 0x364, 0x365,
                                                0x366, 0x367, 0x368, 0x369, 0x36A, 0x36B, 0x36C, 0x36D, 0x36E, 0x36F};

}  // namespace

// Attaches a tmux client to a pty and plays the terminal around it: bytes are recorded in out_path
// and the client's queries answered until the time is up. It returns 2 when the client cannot be
// started and otherwise 0, whatever was drawn; check_kitty_image judges the recording.
int run_outer_terminal(const std::string& socket, const std::string& session, const std::string& out_path, int seconds,
                       int columns, int rows) {
    int master = -1;
    const pid_t pid = start_on_pty({"tmux", "-L", socket, "attach", "-t", session}, columns, rows, master);
    if (pid < 0) return 2;
    std::ofstream out(out_path, std::ios::binary);
    std::string seen;  // what came since the last answered query
    // Group 1 is the image id and takes part only in the graphics query, which is how the loop
    // tells it from the status request ESC [ 5 n. Excluding ESC inside the first form keeps a
    // match from running on into the next command.
    const std::regex query(R"(\x1b_Gi=(\d+),[^\x1b]*a=q[^\x1b]*\x1b\\|\x1b\[5n)");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        // The short wait brings the loop back to its deadline even when the client is silent.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[65536];
        const ssize_t n = read(master, buffer, sizeof buffer);
        // On Linux a read from the master fails once the client's side is closed, so this also
        // ends the loop when the client goes early.
        if (n <= 0) break;
        out.write(buffer, n);
        out.flush();
        seen.append(buffer, static_cast<std::size_t>(n));
        std::smatch m;
        std::string answers;
        // These iterators point into `seen`, so it may be erased from only after the search loop.
        std::string::const_iterator from = seen.begin();
        std::size_t used = 0;
        while (std::regex_search(from, seen.cend(), m, query)) {
            answers += m[1].matched ? "\x1b_Gi=" + m[1].str() + ";OK\x1b\\" : std::string("\x1b[0n");
            used = static_cast<std::size_t>(m[0].second - seen.cbegin());
            from = m[0].second;
        }
        if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) break;
        // Only what reaches up to the last answered query goes; one cut off at the end of this
        // read stays and is completed by the next.
        seen.erase(0, used);
        // Image data would otherwise pile up and be searched again at each read. The text is
        // dropped only when its last 4096 bytes hold no ESC, that is, when no query can have begun
        // there.
        if (seen.size() > 4096 && seen.find('\x1b', seen.size() - 4096) == std::string::npos) seen.clear();
    }
    // Only the attached client is killed; the tmux server keeps the session. The wait reaps the
    // child.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    return 0;
}

// Returns 0 when the last whole image equals one of frames first to last, 1 when the image is
// absent or wrong, and 2 when a frame cannot be read.
int check_kitty_image(const std::string& out_path, const std::string& frame_dir, int first, int last, int columns,
                      int rows) {
    const std::string stream = read_file(out_path);
    // The commands' keys and payloads, in order: ESC _ G keys ; payload ESC \.
    std::vector<std::pair<std::string, std::string>> commands;
    for (std::size_t at = stream.find("\x1b_G"); at != std::string::npos; at = stream.find("\x1b_G", at + 1)) {
        const std::size_t end = stream.find("\x1b\\", at);
        // The recording may stop inside a command; that last piece is left out.
        if (end == std::string::npos) break;
        const std::string body = stream.substr(at + 3, end - at - 3);
        const std::size_t semicolon = body.find(';');
        commands.emplace_back(body.substr(0, semicolon),
                              semicolon == std::string::npos ? "" : body.substr(semicolon + 1));
    }
    // The last image begun and ended.
    std::string keys, data;
    // An image comes in chunks: the first has a=T and the full keys, the last has m=0. The result
    // is replaced only at m=0, so an image cut off at the end leaves the whole one before it in
    // place.
    bool open = false, whole = false;
    std::string last_keys, last_data;
    for (const auto& [k, payload] : commands) {
        if (k.find("a=T") != std::string::npos) {
            keys = k;
            data.clear();
            open = true;
        } else if (!open) {
            // Commands outside an image, such as queries, add no data.
            continue;
        }
        data += payload;
        if (k.find("m=0") != std::string::npos) {
            last_keys = keys;
            last_data = data;
            whole = true;
            open = false;
        }
    }
    if (!whole) {
        std::fprintf(stderr, "terminal_check: no whole kitty image reached the terminal outside tmux\n");
        return 1;
    }
    // Each string must stand in the keys as written, so s and v, and c and r, must be neighbours
    // in this order: 80 columns and 25 rows ask for "c=80,r=25".
    const std::string want = "U=1", size = "s=320,v=200",
                      cells = "c=" + std::to_string(columns) + ",r=" + std::to_string(rows);
    for (const std::string& key : {want, size, cells, std::string("f=24"), std::string("o=z")})
        if (last_keys.find(key) == std::string::npos) {
            std::fprintf(stderr, "terminal_check: the kitty image's keys %s lack %s\n", last_keys.c_str(), key.c_str());
            return 1;
        }
    std::vector<Rgb> pixels;
    std::size_t compressed = 0;
    if (!kitty_pixels(last_data, 320, 200, pixels, &compressed)) {
        std::fprintf(stderr, "terminal_check: the kitty image does not inflate to 320x200x3 bytes\n");
        return 1;
    }
    std::vector<Rgb> frame;
    for (int index = first; index <= last; ++index) {
        if (!read_frame(frame_dir, index, frame)) return 2;
        // The pixels are sent as 24 bits without loss, so equality is exact, unlike the sixel
        // checks.
        if (frame == pixels) {
            std::printf("frame %d, %zu bytes compressed, placed in %dx%d cells\n", index, compressed, columns, rows);
            return 0;
        }
    }
    std::fprintf(stderr, "terminal_check: the kitty image is none of frames %d-%d\n", first, last);
    return 1;
}

// `left` and `top` count from 0, while the message counts cells from 1. The first wrong cell ends
// the check.
int check_placeholders(const std::string& capture_path, int left, int top, int columns, int rows, int image) {
    const Lines lines = parse_capture(read_file(capture_path));
    // In kitty's protocol a placeholder's foreground colour carries the image's number: image 42
    // is expected as "256:42".
    const std::string colour = "256:" + std::to_string(image);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const auto y = static_cast<std::size_t>(top + r), x = static_cast<std::size_t>(left + c);
            // A cell the capture does not reach is null and fails like a wrong one.
            const Cell* cell = y < lines.size() && x < lines[y].size() ? &lines[y][x] : nullptr;
            // The placeholder is followed by the row's mark and then the column's: row 1, column 2
            // is U+10EEEE U+030D U+030E. From column 30 on only the beginning is compared, and
            // from row 30 on only the placeholder itself and the colour.
            std::string want = utf8(0x10EEEE);
            if (r < 30) want += utf8(first_diacritics[r]);
            if (cell == nullptr || !cell->text.starts_with(want) || cell->foreground != colour ||
                (r < 30 && c < 30 && cell->text != want + utf8(first_diacritics[c]))) {
                std::fprintf(stderr, "terminal_check: cell %d,%d is not the placeholder of row %d, column %d in %s\n",
                             left + c + 1, top + r + 1, r, c, colour.c_str());
                return 1;
            }
        }
    std::printf("kitty's placeholders in %dx%d cells\n", columns, rows);
    return 0;
}

}  // namespace kalvorin::terminal_test

namespace kalvorin::terminal_test {

namespace {

// A sixel terminal of `columns` x `rows` cells of `cell_width` x `cell_height`
// pixels runs `command` (standard error to `errors` where given); Enter,
// Space, Space are typed `gap_ms` apart, the first after `first_ms`; what was
// written before each Space goes to OUT.solid and OUT.glenz where OUT is given.
int run_on_sixel_terminal(const std::string& out_path, const std::vector<std::string>& command, int columns, int rows,
                          int cell_width, int cell_height, int first_ms, int gap_ms, const std::string& errors) {
    int master = -1;
    const pid_t pid = start_on_pty(command, columns, rows, master, errors);
    if (pid < 0) return 2;
    const std::string cell_answer = "\x1b[6;" + std::to_string(cell_height) + ';' + std::to_string(cell_width) + 't';
    using Clock = std::chrono::steady_clock;
    const auto begin = Clock::now();
    const char* keys[] = {"\r", " ", " "};
    const char* snapshots[] = {nullptr, ".solid", ".glenz"};
    std::size_t typed = 0;
    auto next_key = begin + std::chrono::milliseconds(first_ms);
    std::string written, pending;
    std::string since_key;  // what came since the last key
    auto last_key = begin;
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buffer[65536];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                if (!out_path.empty()) written.append(buffer, static_cast<std::size_t>(n));
                if (typed > 0) since_key.append(buffer, static_cast<std::size_t>(n));
                pending.append(buffer, static_cast<std::size_t>(n));
                // The device attributes (with sixel) and the cell's size, as asked.
                std::string answers;
                for (std::size_t at; (at = pending.find("\x1b[16t")) != std::string::npos;) {
                    answers += cell_answer;
                    pending.erase(at, 5);
                }
                for (std::size_t at; (at = pending.find("\x1b[?2026$p")) != std::string::npos;) {
                    answers += "\x1b[?2026;2$y";  // synchronized updates: known, reset
                    pending.erase(at, 10);
                }
                for (std::size_t at; (at = pending.find("\x1b[c")) != std::string::npos;) {
                    answers += "\x1b[?62;4;22c";
                    pending.erase(at, 3);
                }
                if (pending.size() > 16) pending.erase(0, pending.size() - 16);
                if (!answers.empty() && write(master, answers.data(), answers.size()) < 0) break;
            }
        }
        // Enter at the title; each Space once the part's picture has been
        // drawn since the key before (a minute at most).
        if (typed < 3 && Clock::now() >= next_key &&
            (typed == 0 || image_end(since_key, 0) != std::string::npos ||
             Clock::now() >= next_key + std::chrono::seconds(60))) {
            if (snapshots[typed] != nullptr && !out_path.empty())
                std::ofstream(out_path + snapshots[typed], std::ios::binary) << written;
            if (write(master, keys[typed], 1) != 1) break;
            ++typed;
            since_key.clear();
            next_key = Clock::now() + std::chrono::milliseconds(gap_ms);
            last_key = Clock::now();
        }
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        if (Clock::now() - last_key > std::chrono::seconds(90)) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            std::fprintf(stderr, "terminal_check: the program went on for 90 s after a key on the sixel terminal\n");
            return 1;
        }
    }
    close(master);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || typed != 3) {
        std::fprintf(stderr, "terminal_check: on the sixel terminal the program ended with status %d after %zu keys\n",
                     status, typed);
        return 1;
    }
    return 0;
}

}  // namespace

// The screen is 800x500 pixels, and the keys fall at about 1.5, 3 and 4.5 s.
int run_sixel_terminal(const std::string& out_path, const std::vector<std::string>& command) {
    const int code = run_on_sixel_terminal(out_path, command, 80, 25, 10, 20, 1500, 1500, "");
    if (code == 0) std::printf("a terminal that draws sixel: exit code 0 after Enter, Space, Space\n");
    return code;
}

// With no output path nothing is recorded and no snapshot written; what remains is the program's
// standard error in `errors`. The keys fall at about 1, 6 and 11 s.
int pace_on_sixel_terminal(int columns, int rows, const std::string& errors, const std::vector<std::string>& command) {
    return run_on_sixel_terminal("", command, columns, rows, 16, 32, 1000, 5000, errors);
}

}  // namespace kalvorin::terminal_test
