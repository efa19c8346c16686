// Where the outputs go: through symbolic links, into pipes and standard
// output, not into a folder nobody may write; what a refused or failed run
// leaves (nothing), a second run into a used frame folder; and how the
// command line answers options that mean nothing, in a line or two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_line.h"
#include "support/expected_title.h"
#include "support/fifo_reader.h"
#include "front_ends/command_line/options.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

constexpr const char* gif_signature = "GIF89a";

struct Outcome {
    int code = -1;
    std::string out, err;
    bool stdout_replaced = false;  // the file standard output went to is no longer under its name
};

class OutputPaths : public WorkFolderTest {
protected:
    // Runs the executable in the work folder with these arguments (no shell
    // between), standard output and error into files outside it.
    Outcome run(const std::vector<std::string>& arguments) {
        const fs::path out = fs::path(dir.string() + ".stdout"), err = fs::path(dir.string() + ".stderr");
        const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        struct stat before {};
        fstat(out_fd, &before);
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            const int in = open("/dev/null", O_RDONLY);
            dup2(in, 0);
            dup2(out_fd, 1);
            dup2(err_fd, 2);
            std::vector<char*> argv{const_cast<char*>(KALVORIN_BINARY)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KALVORIN_BINARY, argv.data());
            _exit(127);
        }
        close(out_fd);
        close(err_fd);
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out), read_file(err)};
        struct stat after {};
        r.stdout_replaced = stat(out.c_str(), &after) != 0 || after.st_ino != before.st_ino;
        fs::remove(out);
        fs::remove(err);
        return r;
    }

    // Runs it with standard output a terminal (a pseudo-terminal's), as in
    // the work folder; `shown` gets what the terminal received.
    Outcome run_on_terminal(const std::vector<std::string>& arguments, std::string& shown,
                            std::string* terminal_name = nullptr) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        EXPECT_GE(master, 0);
        EXPECT_EQ(grantpt(master), 0);
        EXPECT_EQ(unlockpt(master), 0);
        const std::string slave_name = ptsname(master);
        if (terminal_name != nullptr) *terminal_name = slave_name;
        std::vector<std::string> with_name;
        for (const std::string& a : arguments) with_name.push_back(a == "TERMINAL" ? slave_name : a);
        const fs::path err = fs::path(dir.string() + ".stderr");
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(126);
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(slave_name.c_str(), O_WRONLY | O_NOCTTY);
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err_fd, 2);
            std::vector<char*> argv{const_cast<char*>(KALVORIN_BINARY)};
            for (const std::string& a : with_name) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KALVORIN_BINARY, argv.data());
            _exit(127);
        }
        // What the terminal is sent is read as it comes, so that no write
        // waits for room; then what is left once the run has ended.
        shown.clear();
        int status = 0;
        for (bool ended = false;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, ended ? 0 : 10) > 0 && (p.revents & POLLIN)) {
                char buffer[4096];
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    shown.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
            }
            if (ended) break;
            ended = waitpid(pid, &status, WNOHANG) == pid;
        }
        close(master);
        Outcome r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", read_file(err)};
        fs::remove(err);
        return r;
    }

    // The GIF a plain file run records, to compare other destinations with.
    std::string reference_gif() {
        const Outcome r = run({"--headless", "--record", "reference.gif"});
        EXPECT_EQ(r.code, 0) << r.err;
        std::string bytes = read_file(dir / "reference.gif");
        fs::remove(dir / "reference.gif");
        return bytes;
    }
};

int lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

// --- Symbolic links: the file they point to is written, the link stays ------------------------

TEST_F(OutputPaths, ALinkWritesTheFileItPointsToAndStays) {
    fs::create_directory(dir / "elsewhere");
    struct Case {
        const char* option;
        const char* link;
        const char* points_to;  // as the link holds it
        const char* target;     // the file that must receive the output, from the work folder
    };
    // clang-format off
    const Case cases[] = {
        {"--record", "run.gif", "elsewhere/run.gif", "elsewhere/run.gif"},             // a new file
        {"--dump-text", "title.txt", "elsewhere/title.txt", "elsewhere/title.txt"},
        {"--record", "chain.gif", "run.gif", "elsewhere/run.gif"},                     // a link to a link
        {"--record", "elsewhere/back.gif", "../over.gif", "over.gif"},                 // relative to its folder
    };
    // clang-format on
    std::ofstream(dir / "over.gif") << "an older file, replaced";
    for (const Case& c : cases) fs::create_symlink(c.points_to, dir / c.link);
    const std::string gif = reference_gif();
    for (const Case& c : cases) {
        const Outcome r = run({"--headless", c.option, c.link});
        ASSERT_EQ(r.code, 0) << c.link << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.link;
        EXPECT_EQ(fs::read_symlink(dir / c.link), c.points_to) << c.link;
        const std::string written = read_file(dir / c.target);
        if (std::string(c.option) == "--record")
            EXPECT_TRUE(written == gif) << c.link << " -> " << c.target;
        else
            EXPECT_EQ(written, expected_title_screen()) << c.link;
    }
    // No temporary file is left beside a link or its target.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"chain.gif", "elsewhere", "over.gif", "run.gif", "title.txt"}));
    EXPECT_EQ(names_in(dir / "elsewhere"), (std::vector<std::string>{"back.gif", "run.gif", "title.txt"}));
}

TEST_F(OutputPaths, DevStdoutWritesWhereStandardOutputGoesAndStaysALink) {
    // Standard output is a file here (the fixture's): the GIF, and the MP4
    // as - writes it, must arrive in it, and no link on the way may be
    // replaced.
    const std::string gif = reference_gif();
    const Outcome dash = run({"--headless", "--record", "-"});
    ASSERT_EQ(dash.code, 0) << dash.err;
    for (const char* path : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        Outcome r = run({"--headless", "--record", path, "--format", "gif"});
        ASSERT_EQ(r.code, 0) << path << ": " << r.err;
        EXPECT_EQ(r.out.substr(0, 6), gif_signature) << path;
        EXPECT_TRUE(r.out == gif) << path;
        EXPECT_FALSE(r.stdout_replaced) << path << ": standard output's file was replaced, not written";
        r = run({"--headless", "--record", path});
        ASSERT_EQ(r.code, 0) << path << ": " << r.err;
        EXPECT_TRUE(r.out == dash.out) << path;
        EXPECT_FALSE(r.stdout_replaced) << path << ": standard output's file was replaced, not written";
    }
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
    EXPECT_TRUE(fs::is_symlink("/dev/fd"));
    EXPECT_TRUE(names_in(dir).empty());
}

// --- Straight through: standard output as -, a FIFO ------------------------------------------

TEST_F(OutputPaths, DashIsStandardOutput) {
    // --record - and /dev/stdout, names without an extension, are the same
    // MP4 that a player reads as it comes; --format gif makes either the GIF.
    const std::string gif = reference_gif();
    Outcome r = run({"--headless", "--record", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.substr(4, 4), "ftyp");
    EXPECT_NE(r.out.find("moof"), std::string::npos);  // fragmented
    const std::string mp4 = r.out;
    r = run({"--headless", "--record", "/dev/stdout"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out == mp4);
    EXPECT_FALSE(r.stdout_replaced);
    for (const char* name : {"-", "/dev/stdout"}) {
        r = run({"--headless", "--record", name, "--format", "gif"});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out == gif) << name;
        r = run({"--headless", "--format=mp4", "--record", name});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(r.out == mp4) << name;
    }
    r = run({"--headless", "--dump-text", "-"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected_title_screen());
    EXPECT_TRUE(names_in(dir).empty());  // no file named "-"

    r = run({"--headless", "--record", "-", "--dump-text", "-"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
}

TEST_F(OutputPaths, AFifoIsWrittenStraightThrough) {
    const std::string gif = reference_gif();
    for (const char* option : {"--record", "--dump-text"}) {
        const fs::path fifo = dir / "pipe";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        FifoReader reader(fifo);
        ASSERT_TRUE(reader.opened());
        std::vector<std::string> arguments = {"--headless", option, "pipe"};
        if (std::string(option) == "--record") arguments.insert(arguments.end(), {"--format", "gif"});
        const Outcome r = run(arguments);
        EXPECT_EQ(r.code, 0) << option << ": " << r.err;
        std::string why;
        const std::optional<std::string> taken = reader.take(why);
        ASSERT_TRUE(taken) << option << ": " << why;
        const std::string& received = *taken;
        if (std::string(option) == "--record") {
            EXPECT_EQ(received.substr(0, 6), gif_signature);
            EXPECT_TRUE(received == gif);
        } else {
            EXPECT_EQ(received, expected_title_screen());
        }
        struct stat info {};
        ASSERT_EQ(lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << option << ": the FIFO was replaced";
        EXPECT_EQ(names_in(dir), std::vector<std::string>{"pipe"}) << option;
        fs::remove(fifo);
    }
}

TEST_F(OutputPaths, BinaryIsNeverWrittenIntoATerminal) {
    // A recording or a PNG to a terminal is refused before anything runs, in
    // one line, whatever names the terminal.
    struct Case {
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::string refusal = " would write binary into a terminal: send it to a file or a pipe";
    const Case cases[] = {
        {{"--headless", "--record", "-"}, "--record -" + refusal},
        {{"--headless", "--record", "-", "--format", "gif"}, "--record -" + refusal},
        {{"--record", "-"}, "--record -" + refusal},  // the window's run too
        {{"--headless", "--record", "/dev/stdout"}, "--record '/dev/stdout'" + refusal},
        {{"--headless", "--record", "/dev/fd/1", "--format", "gif"}, "--record '/dev/fd/1'" + refusal},
        {{"--headless", "--record", "TERMINAL"}, "--record 'TERMINAL'" + refusal},
        {{"--headless", "--study", "--view", "-"}, "--view -" + refusal},
        {{"--headless", "--study", "--view", "-", "--view-text", "view.txt"}, "--view -" + refusal},
    };
    for (const Case& c : cases) {
        std::string shown, terminal;
        const Outcome r = run_on_terminal(c.arguments, shown, &terminal);
        std::string line = c.line;
        if (const std::size_t at = line.find("TERMINAL"); at != std::string::npos) line.replace(at, 8, terminal);
        EXPECT_EQ(r.code, 2) << line;
        EXPECT_EQ(r.err, "kalvorin: " + line + "\nsee 'kalvorin --help'\n");
        EXPECT_EQ(shown, "") << line;
        EXPECT_TRUE(names_in(dir).empty()) << line;
    }
    // Nor does standard output hold a folder, wherever it goes (no folder
    // named - is made).
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--headless", "--dump-frames", "-"}, {"--headless", "--dump-frames=-"}}) {
        const Outcome r = run(arguments);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err,
                  "kalvorin: --dump-frames writes a folder of files, which standard output (-) cannot hold: name a "
                  "folder (./- for one named -)\nsee 'kalvorin --help'\n");
        EXPECT_TRUE(names_in(dir).empty());
    }
    // Text is for a terminal: the title screen is shown there.
    std::string shown;
    const Outcome r = run_on_terminal({"--headless", "--dump-text", "-"}, shown);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(shown.find("****"), std::string::npos);
    // And binary to a file or a pipe is written as before.
    EXPECT_EQ(run({"--headless", "--keys", "0:Enter 2:Space 4:Space", "--record", "-"}).code, 0);
}

// --- The system's reason -------------------------------------------------------------------

TEST_F(OutputPaths, AFolderNobodyMayWriteGivesTheSystemsReason) {
    // A folder without write permission stops everyone but root; /sys stops
    // root too (the system says permission denied, not permitted, or a
    // read-only file system).
    std::vector<std::string> folders = {"/sys"};
    if (geteuid() != 0) {
        fs::create_directory(dir / "locked");
        fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        folders.push_back((dir / "locked").string());
    }
    const std::regex reason("kalvorin: cannot write[^\n]*: (" + std::string(std::strerror(EACCES)) + "|" +
                            std::strerror(EPERM) + "|" + std::strerror(EROFS) + ")\n");
    for (const std::string& folder : folders)
        for (const auto& [option, name] : {std::pair{"--record", "/run.gif"}, std::pair{"--dump-text", "/title.txt"},
                                           std::pair{"--dump-frames", "/frames"}}) {
            const Outcome r = run({"--headless", option, folder + name});
            EXPECT_EQ(r.code, 1) << option << " " << folder;
            EXPECT_TRUE(std::regex_match(r.err, reason)) << r.err;
            EXPECT_FALSE(fs::exists(folder + name)) << folder + name;
        }
}

// --- A refused or failed run leaves nothing ----------------------------------------------------

TEST_F(OutputPaths, ARefusedRunLeavesNothingItMade) {
    // clang-format off
    const std::vector<std::vector<std::string>> cases = {
        {"--dump-frames", "mix", "--record", "/proc/x.gif"},
        {"--dump-frames", "a/b/c", "--dump-text", "/proc/x/title.txt"},
        {"--dump-text", "title.txt", "--record", "/proc/x.gif"},
        {"--dump-frames", "frames", "--record", "demo.png"},
        {"--dump-frames", "frames", "--dump-text", "title.txt", "--record", "run.gif", "--scale", "2"},
    };
    // clang-format on
    for (std::vector<std::string> arguments : cases) {
        arguments.insert(arguments.begin(), "--headless");
        const Outcome r = run(arguments);
        EXPECT_NE(r.code, 0) << arguments[2];
        EXPECT_EQ(lines(r.err), r.code == 2 ? 2 : 1) << r.err;
        EXPECT_TRUE(names_in(dir).empty()) << arguments[2] << ": " << names_in(dir).front();
    }
}

TEST_F(OutputPaths, ASecondRunIntoAUsedFrameFolderIsRefusedAndTheFirstRunsFramesStay) {
    Outcome r = run({"--headless", "--keys", "0:Enter 5:Space 10:Space", "--dump-frames", "frames"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<std::string> first = names_in(dir / "frames");
    ASSERT_EQ(first.size(), 10u);
    const std::string frame_5 = read_file(dir / "frames" / "frame-00005.png");

    // A longer run, a shorter one, and into the frame folder through a link.
    fs::create_directory_symlink("frames", dir / "linked");
    for (const char* folder : {"frames", "linked"})
        for (const char* keys : {"0:Enter 360:Space 720:Space", "0:Enter 2:Space 3:Space"}) {
            r = run({"--headless", "--keys", keys, "--dump-frames", folder});
            EXPECT_EQ(r.code, 1) << folder << " " << keys;
            EXPECT_EQ(r.err, std::string("kalvorin: cannot write frames into '") + folder +
                                 "': it holds the frame-NNNNN.png files of an earlier run; remove them or name "
                                 "another folder\n");
            EXPECT_EQ(names_in(dir / "frames"), first);
            EXPECT_EQ(read_file(dir / "frames" / "frame-00005.png"), frame_5);
        }

    // Other files do not count: a folder of notes takes the frames.
    fs::create_directory(dir / "notes");
    std::ofstream(dir / "notes" / "frame-list.txt") << "mine";
    std::ofstream(dir / "notes" / "frame-1.png") << "mine";
    r = run({"--headless", "--keys", "0:Enter 1:Space 2:Space", "--dump-frames", "notes"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(names_in(dir / "notes"),
              (std::vector<std::string>{"frame-00000.png", "frame-00001.png", "frame-1.png", "frame-list.txt"}));
}

// --- The command line ----------------------------------------------------------------------

TEST_F(OutputPaths, AUsageErrorIsALineAndWhereTheUsageIs) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "--scale", "2"},
        {"--headless", "--fullscreen"},
        {"--headless", "--vsync"},
        {"--headless", "--keys", "0:Nope"},
        {"--record", "demo.png"},
        {"--headless", "--record", "demo.PNG"},
        {"--heap"},
    };
    for (const auto& arguments : cases) {
        const Outcome r = run(arguments);
        EXPECT_EQ(r.code, 2) << arguments.back();
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(lines(r.err), 2) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nsee 'kalvorin --help'\n")) << r.err;
    }
    // A name that says GIF in capitals, or has no extension, is a GIF.
    EXPECT_EQ(run({"--headless", "--record", "run.GIF"}).code, 0);
    EXPECT_EQ(run({"--headless", "--record", "run"}).code, 0);
}

TEST_F(OutputPaths, HelpFitsEightyColumns) {
    const Outcome r = run({"--help"});
    ASSERT_EQ(r.code, 0);
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) EXPECT_LE(line.size(), 80u) << line;
    for (const char* said : {"FILE - is standard output", "symbolic link", "refused"})
        EXPECT_NE(r.out.find(said), std::string::npos) << said;
}

TEST(OptionReach, WindowOptionsAreRefusedHeadlessAndSharedOnesAreNot) {
    using front_ends::parse_options;
    for (const char* option : {"--fullscreen", "--square-pixels", "--integer-scale", "--vsync"}) {
        EXPECT_NE(error_line(parse_options({"--headless", option})), "") << option;
        EXPECT_EQ(error_line(parse_options({option})), "") << option;
    }
    EXPECT_EQ(error_line(parse_options({"--scale", "2", "--headless"})), "--scale has no meaning with --headless");
    for (const char* shared : {"--stats", "--keys", "--heap"}) {
        std::vector<std::string> arguments = {"--headless", shared};
        if (std::string(shared) == "--keys") arguments.push_back("0:Enter");
        if (std::string(shared) == "--heap") arguments.push_back("1000");
        EXPECT_EQ(error_line(parse_options(arguments)), "") << shared;
    }
    // --help and --version answer whatever else is given.
    EXPECT_EQ(error_line(parse_options({"--headless", "--vsync", "--help"})), "");
}

TEST_F(OutputPaths, HeadlessStatsReportTheFramesPresentedAndTheirTimes) {
    const Outcome r = run({"--headless", "--stats"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::regex report(
        "kalvorin: 720 frames presented, 10\\.27 s at the real pace, made in [0-9.]+ s; a frame took [0-9.]+ ms on "
        "average, [0-9.]+ ms at most\n");
    EXPECT_TRUE(std::regex_match(r.err, report)) << r.err;
}

}  // namespace
}  // namespace kalvorin::testing
