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
//   terminal_check sixel STREAM FRAME_DIR FIRST LAST CELL_WIDTH CELL_HEIGHT
//       The sixel images in STREAM (what the front end wrote) since its last
//       clear, decoded by libsixel and each put at the cell the cursor was
//       moved to before it (cells of CELL_WIDTH x CELL_HEIGHT pixels), shrunk
//       back by the whole factors the first one's size shows, make one of
//       frames FIRST-LAST, colours included; the rest of the picture is
//       black. Prints its number.
//   terminal_check faces CAPTURE FRAME_DIR FIRST LAST LEFT TOP COLUMNS ROWS solid|glenz
//       The block symbols in CAPTURE's COLUMNS x ROWS cells from column LEFT,
//       row TOP (0-based) show the frame of FIRST-LAST they agree with best
//       so that each colour filling two whole cells or more of it (the
//       faces, the overlaps of the glenz part's faces, the background) has a
//       look of its own in most of its cells; in the glenz part each but
//       black's is magenta. Prints the colours and their looks.
//   terminal_check outer SOCKET SESSION OUT SECONDS [COLUMNS ROWS]
//       Attaches to tmux session SESSION of server SOCKET as a terminal that
//       draws kitty images would (of 80x25 cells, or COLUMNS x ROWS): it
//       answers the kitty protocol's queries and the status report, and
//       keeps what tmux writes to it in OUT, for SECONDS.
//   terminal_check kitty-image OUT FRAME_DIR FIRST LAST COLUMNS ROWS
//       The last whole kitty image in OUT is one of frames FIRST-LAST (its
//       320x200 pixels, zlib-compressed), placed by placeholders in COLUMNS
//       x ROWS cells.
//   terminal_check placeholders CAPTURE LEFT TOP COLUMNS ROWS IMAGE
//       CAPTURE's COLUMNS x ROWS cells from LEFT, TOP hold kitty's
//       placeholders of image IMAGE, each with its row's and column's
//       diacritics.
//   terminal_check sixel-terminal OUT KALVORIN ARG...
//       Runs KALVORIN ARG... on a new pseudo-terminal that answers as a
//       terminal drawing sixel would (80x25 cells of 10x20 pixels, and
//       synchronized updates), types
//       Enter, Space, Space 1.5 s apart (each Space once an image has
//       been drawn since the key before) and expects exit code 0; keeps what
//       was written before each Space in OUT.solid and OUT.glenz.
//   terminal_check pace-sixel COLUMNS ROWS ERRORS KALVORIN ARG...
//       For the performance notes: KALVORIN ARG... on such a terminal of
//       COLUMNS x ROWS cells of 16x32 pixels, standard error to ERRORS,
//       Enter after 1 s, Space after 5 s of each part.
//   terminal_check study-sixel OUT [--cells COLUMNS ROWS WIDTH HEIGHT] [--kitty] KEY... -- KALVORIN ARG...
//       Runs the study mode on such a terminal (80x25 cells of 10x20
//       pixels, or COLUMNS x ROWS of WIDTH x HEIGHT; with --kitty it
//       answers the kitty protocol's query too) and types each KEY (MS:NAME, MS milliseconds after the one
//       before, once the view has been drawn since); what was written
//       before key N is kept in OUT.N. Exit code 0 expected.
//   terminal_check study-view STREAM FRAME_DIR INDEX exact|overlaid WIDTH HEIGHT
//       The sixel images in STREAM since its last clear, each at its row of
//       cells of 20 pixels, make the WIDTH x HEIGHT view of frame INDEX
//       enlarged into a centred 4:3 picture: exactly, or drawn over.
//   terminal_check study-kitty-view STREAM FRAME_DIR INDEX exact|overlaid WIDTH HEIGHT
//       The same of the last kitty image in STREAM.
//   terminal_check pty KALVORIN ARG...
//       Runs KALVORIN ARG... on a new pseudo-terminal that answers no query
//       (no terminal emulator is there), types Enter, Space, Space a second
//       apart, and expects exit code 0 within 30 seconds.
//
// Exit code 0 when the check holds, 1 when it does not, 2 on a bad file.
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
#include "terminal_capture.h"
#include "terminal_checks.h"

namespace {

using namespace kalvorin::terminal_test;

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

// --- A terminal that answers nothing -------------------------------------------------------------

int check_pty(const std::vector<std::string>& command) {
    int master = -1;
    const pid_t pid = start_on_pty(command, 80, 25, master);
    if (pid < 0) {
        std::perror("terminal_check: forkpty");
        return 2;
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
    if (args.size() == 7 && args[0] == "sixel")
        return check_sixel(args[1], args[2], std::atoi(args[3].c_str()), std::atoi(args[4].c_str()),
                           std::atoi(args[5].c_str()), std::atoi(args[6].c_str()));
    if (args.size() == 10 && args[0] == "faces" && (args[9] == "solid" || args[9] == "glenz"))
        return check_faces(args[1], args[2], std::atoi(args[3].c_str()), std::atoi(args[4].c_str()),
                           std::atoi(args[5].c_str()), std::atoi(args[6].c_str()), std::atoi(args[7].c_str()),
                           std::atoi(args[8].c_str()), args[9] == "glenz");
    if ((args.size() == 5 || args.size() == 7) && args[0] == "outer")
        return run_outer_terminal(args[1], args[2], args[3], std::atoi(args[4].c_str()),
                                  args.size() == 7 ? std::atoi(args[5].c_str()) : 80,
                                  args.size() == 7 ? std::atoi(args[6].c_str()) : 25);
    if (args.size() == 7 && args[0] == "kitty-image")
        return check_kitty_image(args[1], args[2], std::atoi(args[3].c_str()), std::atoi(args[4].c_str()),
                                 std::atoi(args[5].c_str()), std::atoi(args[6].c_str()));
    if (args.size() == 7 && args[0] == "placeholders")
        return check_placeholders(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()),
                                  std::atoi(args[4].c_str()), std::atoi(args[5].c_str()), std::atoi(args[6].c_str()));
    if (args.size() >= 5 && args[0] == "pace-sixel")
        return pace_on_sixel_terminal(std::atoi(args[1].c_str()), std::atoi(args[2].c_str()), args[3],
                                      {args.begin() + 4, args.end()});
    if (args.size() >= 3 && args[0] == "sixel-terminal")
        return run_sixel_terminal(args[1], {args.begin() + 2, args.end()});
    if (args.size() >= 4 && args[0] == "study-sixel") {
        const auto dashes = std::find(args.begin() + 2, args.end(), std::string("--"));
        if (dashes == args.end() || dashes + 1 == args.end()) return 2;
        // --cells COLUMNS ROWS CELL_WIDTH CELL_HEIGHT: another terminal than 80x25 of 10x20.
        TerminalCells cells;
        auto first_key = args.begin() + 2;
        for (;;) {
            if (first_key != dashes && *first_key == "--cells" && dashes - first_key >= 5) {
                cells.columns = std::atoi(first_key[1].c_str());
                cells.rows = std::atoi(first_key[2].c_str());
                cells.cell_width = std::atoi(first_key[3].c_str());
                cells.cell_height = std::atoi(first_key[4].c_str());
                first_key += 5;
            } else if (first_key != dashes && *first_key == "--kitty") {
                cells.kitty = true;
                ++first_key;
            } else {
                break;
            }
        }
        if (cells.columns < 1 || cells.rows < 1 || cells.cell_width < 1 || cells.cell_height < 1) return 2;
        return run_study_on_sixel_terminal(args[1], {first_key, dashes}, {dashes + 1, args.end()}, cells);
    }
    if (args.size() == 7 && args[0] == "study-kitty-view" && (args[4] == "exact" || args[4] == "overlaid"))
        return check_kitty_view(args[1], args[2], std::atoi(args[3].c_str()), args[4] == "overlaid",
                                std::atoi(args[5].c_str()), std::atoi(args[6].c_str()));
    if (args.size() == 7 && args[0] == "study-view" && (args[4] == "exact" || args[4] == "overlaid"))
        return check_study_view(args[1], args[2], std::atoi(args[3].c_str()), args[4] == "overlaid",
                                std::atoi(args[5].c_str()), std::atoi(args[6].c_str()));
    if (args.size() >= 2 && args[0] == "pty") return check_pty({args.begin() + 1, args.end()});
    std::fprintf(stderr,
                 "usage: terminal_check title CAPTURE [LEFT TOP [LINES]]\n"
                 "       terminal_check frame-colours FRAME_DIR FIRST LAST\n"
                 "       terminal_check colours CAPTURE COLOURS\n"
                 "       terminal_check sixel STREAM FRAME_DIR FIRST LAST CELL_WIDTH CELL_HEIGHT\n"
                 "       terminal_check faces CAPTURE FRAME_DIR FIRST LAST LEFT TOP COLUMNS ROWS solid|glenz\n"
                 "       terminal_check outer SOCKET SESSION OUT SECONDS [COLUMNS ROWS]\n"
                 "       terminal_check kitty-image OUT FRAME_DIR FIRST LAST COLUMNS ROWS\n"
                 "       terminal_check placeholders CAPTURE LEFT TOP COLUMNS ROWS IMAGE\n"
                 "       terminal_check sixel-terminal OUT KALVORIN ARG...\n"
                 "       terminal_check pace-sixel COLUMNS ROWS ERRORS KALVORIN ARG...\n"
                 "       terminal_check study-sixel OUT [--cells COLUMNS ROWS WIDTH HEIGHT] [--kitty] KEY... -- "
                 "KALVORIN ARG...\n"
                 "       terminal_check study-kitty-view STREAM FRAME_DIR INDEX exact|overlaid WIDTH HEIGHT\n"
                 "       terminal_check study-view STREAM FRAME_DIR INDEX exact|overlaid WIDTH HEIGHT\n"
                 "       terminal_check pty KALVORIN ARG...\n");
    return 2;
}
