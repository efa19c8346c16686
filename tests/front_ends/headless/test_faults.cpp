// Faults: a heap too small for the back buffer, outputs that cannot be
// written or fill the disk halfway, floods of keys, signals while frames and
// files are written, and runs of a million frames. Most of these run the
// real executable, so what is checked is what a user sees: the exit code,
// standard output and error, and the files left behind.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo/demo.h"
#include "display/surface.h"
#include "pc_emulated/machine.h"
#include "support/expected_title.h"
#include "support/fifo_reader.h"
#include "support/test_support.h"
#include "support/small_disk.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using emulated::machine;

// Sanitizer builds run the same faults with fewer frames.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr bool full_length = false;
#else
constexpr bool full_length = true;
#endif

// --- Running the executable ---------------------------------------------------------

struct Exit {
    int code = -1;   // the exit code, or -1 when it did not exit normally
    int signal = 0;  // the signal that ended it, if one did
    long max_rss_kb = 0;
    std::string out, err;
};

struct Launch {
    std::vector<std::string> arguments;
    std::optional<rlim_t> file_size_limit = {};  // RLIMIT_FSIZE (ulimit -f), with SIGXFSZ ignored...
    bool file_size_signal_ignored = true;        // ...or, false, left to its default action, which ends a process
};

class Process {
public:
    Process(const fs::path& dir, const Launch& launch) : dir_(dir) {
        out_ = dir / ".stdout";
        err_ = dir / ".stderr";
        pid_ = fork();
        if (pid_ == 0) {
            const int in = open("/dev/null", O_RDONLY);
            const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            if (launch.file_size_limit) {
                signal(SIGXFSZ, launch.file_size_signal_ignored ? SIG_IGN : SIG_DFL);
                const rlimit limit{*launch.file_size_limit, *launch.file_size_limit};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(KALVORIN_BINARY));
            for (const std::string& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KALVORIN_BINARY, argv.data());
            _exit(127);
        }
    }

    // A run the test leaves early is not left running.
    ~Process() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    // Where its standard error goes, read while it runs.
    const fs::path& error_file() const { return err_; }

    // Whether it still runs (its exit status left for wait).
    bool running() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    }

    // Waits for the end; a run that has not ended after `patience` is killed
    // and reported as a hang (code -1, signal SIGKILL).
    Exit wait(std::chrono::seconds patience = std::chrono::seconds(600)) {
        Exit result;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        int status = 0;
        rusage usage{};
        for (;;) {
            const pid_t done = wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) break;
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                wait4(pid_, &status, 0, &usage);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (WIFEXITED(status)) result.code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.max_rss_kb = usage.ru_maxrss;
        result.out = read_file(out_);
        result.err = read_file(err_);
        fs::remove(out_);
        fs::remove(err_);
        pid_ = -1;
        return result;
    }

private:
    fs::path dir_, out_, err_;
    pid_t pid_ = -1;
};

// --- What a run leaves behind -----------------------------------------------------

// A PNG that decodes completely to 320x200 pixels.
bool complete_png(const fs::path& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_GRAY;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    const bool ok = png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok && image.width == 320 && image.height == 200;
}

// The number of images of a GIF that decodes completely, or -1.
int complete_gif_images(const fs::path& path) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (gif == nullptr) return -1;
    const int images = DGifSlurp(gif) == GIF_OK ? gif->ImageCount : -1;
    DGifCloseFile(gif, &error);
    return images;
}

// Checks that a frame folder holds frame-00000.png ... without a gap, every
// one complete, and nothing else (no unfinished hidden file); returns how
// many.
int count_complete_frames(const fs::path& dir) {
    const std::vector<std::string> names = names_in(dir);
    for (std::size_t i = 0; i < names.size(); ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "frame-%05zu.png", i);
        EXPECT_EQ(names[i], expected) << "in " << dir;
        if (names[i] != expected) return -1;
        EXPECT_TRUE(complete_png(dir / names[i])) << names[i];
    }
    return static_cast<int>(names.size());
}

int count_frames_now(const fs::path& dir) {
    std::error_code ignored;
    int n = 0;
    for (fs::directory_iterator it(dir, ignored), end; it != end; it.increment(ignored))
        n += it->path().filename().string().rfind("frame-", 0) == 0;
    return n;
}

class Faults : public SmallDiskTest {
protected:
    Exit run(std::vector<std::string> arguments, std::optional<rlim_t> file_size_limit = std::nullopt) {
        Process process(dir, {std::move(arguments), file_size_limit});
        return process.wait();
    }
};

// --- The heap ----------------------------------------------------------------------------

TEST_F(Faults, HeapTooSmallGivesTheExactReportWhateverIsBeingWritten) {
    // The report and nothing else on either stream, no frame, no GIF (no frame
    // was presented), and the title screen that was shown, complete.
    for (const char* heap : {"0", "1", "63999"}) {
        const Exit r = run({"--headless", "--heap", heap, "--dump-frames", (dir / "frames").string(), "--record",
                            (dir / "run.gif").string(), "--dump-text", (dir / "title.txt").string()});
        EXPECT_EQ(r.code, 203) << heap;
        EXPECT_EQ(r.out, "Runtime error 203 at 0000:0A2F.\r\n") << heap;
        EXPECT_EQ(r.err, "") << heap;
        EXPECT_EQ(names_in(dir), (std::vector<std::string>{"frames", "title.txt"})) << heap;
        EXPECT_TRUE(fs::is_empty(dir / "frames"));
        EXPECT_EQ(fs::file_size(dir / "title.txt"), 25u * 81u);
        fs::remove_all(dir / "frames");
        fs::remove(dir / "title.txt");
    }
}

// --- Outputs that cannot be written ----------------------------------------------------

TEST_F(Faults, OutputUnderAFileOrAMissingFolderIsRefusedBeforeTheRun) {
    std::ofstream(dir / "plain-file") << "x";
    struct Case {
        const char* option;
        fs::path path;
    };
    // clang-format off
    const Case cases[] = {
        {"--record", dir / "plain-file" / "run.gif"},
        {"--dump-text", dir / "plain-file" / "title.txt"},
        {"--dump-text", dir / "missing" / "title.txt"},
        {"--record", dir},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Exit r = run({"--headless", c.option, c.path.string()});
        EXPECT_EQ(r.code, 1) << c.option << " " << c.path;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kalvorin: cannot write", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.path.string()), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"plain-file"});
    EXPECT_EQ(read_file(dir / "plain-file"), "x");
}

// The disk fills up during the run: the run fails, and neither the frames,
// the GIF nor the text is left under its name, nor any unfinished file
// under another.
TEST_F(Faults, DiskFullDuringTheRunLeavesNothingBehind) {
    const auto frames_disk = small_disk("frames-disk", "256k");
    ASSERT_TRUE(frames_disk) << no_small_disk;
    const auto gif_disk = small_disk("gif-disk", "128k");
    const auto text_disk = small_disk("text-disk", "64k");
    ASSERT_TRUE(gif_disk && text_disk);
    {
        // Leave the text disk with no room at all.
        std::ofstream filler(*text_disk / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {}
    }
    const std::vector<std::string> keys = {"--keys", "0:Enter 360:Space 720:Space"};

    // The frames are one output: the failed run takes back those it wrote
    // and the folder it made for them.
    const fs::path frames = *frames_disk / "frames";
    Exit r = run({"--headless", keys[0], keys[1], "--dump-frames", frames.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    const std::regex frame_full("kalvorin: cannot write '.*/frame-([0-9]{5})\\.png': No space left on device\n");
    std::smatch failed_frame;
    ASSERT_TRUE(std::regex_match(r.err, failed_frame, frame_full)) << r.err;
    EXPECT_GT(std::stoi(failed_frame[1]), 10);  // the disk held some frames before it was full
    EXPECT_TRUE(fs::is_empty(*frames_disk)) << names_in(*frames_disk).front();

    const fs::path gif = *gif_disk / "run.gif";
    r = run({"--headless", keys[0], keys[1], "--record", gif.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("kalvorin: cannot write '" + gif.string() + "'", 0), 0u) << r.err;
    EXPECT_TRUE(fs::is_empty(*gif_disk)) << names_in(*gif_disk).front();

    const fs::path text = *text_disk / "title.txt";
    r = run({"--headless", keys[0], keys[1], "--dump-text", text.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kalvorin: cannot write '" + text.string() + "': No space left on device\n");
    EXPECT_EQ(names_in(*text_disk), std::vector<std::string>{"filler"});
}

// A folder that nobody may write into, root included: a read-only file
// system. Every output is refused before the run, and nothing is left.
TEST_F(Faults, ReadOnlyFolderIsRefusedBeforeTheRunEvenForRoot) {
    const auto disk = small_disk("read-only", "64k");
    ASSERT_TRUE(disk) << no_small_disk;
    fs::create_directory(*disk / "frames");
    ASSERT_EQ(mount("kalvorin-test", disk->c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    const std::pair<const char*, fs::path> cases[] = {
        {"--dump-frames", *disk / "frames"},
        {"--dump-frames", *disk / "new-frames"},
        {"--dump-text", *disk / "title.txt"},
        {"--record", *disk / "run.gif"},
    };
    for (const auto& [option, path] : cases) {
        const Exit r = run({"--headless", option, path.string()});
        EXPECT_EQ(r.code, 1) << option << " " << path;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kalvorin: cannot write", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("Read-only file system"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_EQ(names_in(*disk), std::vector<std::string>{"frames"});
    EXPECT_TRUE(fs::is_empty(*disk / "frames"));
}

// A file-size limit fails writes the way a full disk does, without a file
// system of its own: the same outcome wherever the test runs.
TEST_F(Faults, WritesFailingHalfwayLeaveNothingBehind) {
    struct Case {
        const char* option;
        const char* name;
        rlim_t limit;
    };
    const Case cases[] = {
        {"--record", "run.gif", 100 * 1024},  // the GIF grows past it mid-run
        {"--dump-text", "title.txt", 1000},   // the title screen is 2,025 bytes
    };
    for (const Case& c : cases) {
        const Exit r = run({"--headless", c.option, (dir / c.name).string()}, c.limit);
        EXPECT_EQ(r.code, 1) << c.option;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kalvorin: cannot write '" + (dir / c.name).string() + "'", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(fs::is_empty(dir)) << names_in(dir).front();
    }
    // Frames: the run stops at the first that does not fit and takes back
    // those before it; a folder it did not make stays, empty.
    fs::create_directory(dir / "frames");
    const Exit r = run({"--headless", "--dump-frames", (dir / "frames").string()}, 1600);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_EQ(count_complete_frames(dir / "frames"), 0);
}

TEST_F(Faults, AKeyDueAfterADayOfRefreshesIsRefusedBeforeTheRun) {
    // Typed after 2^32 frames, the key would keep the run presenting frames
    // for years (the wait bounds the test where it does).
    Process process(dir, {{"--headless", "--keys", "0:Enter 4294967296:Space"}});
    const Exit r = process.wait(std::chrono::seconds(30));
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "kalvorin: key script item '4294967296:Space' comes after frame 6055456, the last a key may wait for "
              "(a day of refreshes at 70.086 Hz)\nsee 'kalvorin --help'\n");
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(Faults, AFileSizeLimitFailsTheWriteInOneLineInsteadOfEndingTheProcess) {
    // A shell's ulimit -f, with SIGXFSZ at its default action as a shell
    // leaves it (which ends the process, exit status 153 in a shell): the
    // write past the limit fails with EFBIG instead, said in one line.
    struct Case {
        const char* option;
        const char* name;
        rlim_t limit;
    };
    const Case cases[] = {
        {"--record", "run.gif", 100 * 1024},
        {"--record", "run.mp4", 100 * 1024},
        {"--dump-text", "title.txt", 1000},  // the title screen is 2,025 bytes
        {"--dump-frames", "frames", 1600},   // a frame is more
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.name).string();
        Process process(dir, {{"--headless", c.option, path}, c.limit, false});
        const Exit r = process.wait();
        EXPECT_EQ(r.signal, 0) << c.option << ": ended by signal " << r.signal;
        EXPECT_EQ(r.code, 1) << c.option;
        EXPECT_EQ(r.out, "");
        const std::regex line("kalvorin: cannot write '" + path + "(/frame-[0-9]{5}\\.png)?': " + std::strerror(EFBIG) +
                              "\n");
        EXPECT_TRUE(std::regex_match(r.err, line)) << r.err;
        EXPECT_TRUE(fs::is_empty(dir)) << c.option << ": " << names_in(dir).front();  // no temporary file
    }
}

TEST_F(Faults, AFifoWithoutAReaderIsToldOnceAndWaitedFor) {
    const fs::path fifo = dir / "pipe";
    const std::string waiting = "kalvorin: waiting for a reader of the FIFO '" + fifo.string() + "'\n";
    struct Case {
        std::vector<std::string> options;
        std::size_t at;         // where the output's signature is
        std::string signature;  // how it starts there
    };
    const Case cases[] = {
        {{"--dump-text"}, 0, expected_title_screen()},
        {{"--record"}, 4, "ftyp"},
        {{"--format", "gif", "--record"}, 0, "GIF89a"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        std::vector<std::string> arguments = {"--headless", "--keys", "0:Enter 3:Space 6:Space"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.push_back(fifo.string());
        const std::string trace = c.options.front();
        Process process(dir, {arguments});
        // The line comes once the run has waited a second; poll for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        std::string said;
        while ((said = read_file(process.error_file())) != waiting && process.running() &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(said, waiting) << trace;
        EXPECT_TRUE(process.running()) << trace << ": it did not wait on";
        // A reader that comes after the line gets the whole output.
        FifoReader reader(fifo);
        ASSERT_TRUE(reader.opened());
        const Exit r = process.wait(std::chrono::seconds(120));
        std::string why;
        const std::optional<std::string> received = reader.take(why);
        EXPECT_EQ(r.code, 0) << trace << ": " << r.err;
        EXPECT_EQ(r.err, waiting) << trace;  // said once
        ASSERT_TRUE(received) << trace << ": " << why;
        EXPECT_EQ(received->substr(c.at, c.signature.size()), c.signature) << trace;
        // A reader there already: no word of it.
        {
            FifoReader ready(fifo);
            ASSERT_TRUE(ready.opened());
            Process quick(dir, {arguments});
            const Exit q = quick.wait(std::chrono::seconds(120));
            EXPECT_EQ(q.code, 0) << trace;
            EXPECT_EQ(q.err, "") << trace;
            EXPECT_TRUE(ready.take(why)) << trace << ": " << why;
        }
        fs::remove(fifo);
    }
}

TEST_F(Faults, RunsStartedTogetherIntoOneNewFolderNeverMixTheirFrames) {
    // Rounds of runs started at once into a new folder, each of a length of
    // its own: one run writes its frames there, all of them and nothing
    // else; every other one is refused in a line, whether it came while the
    // winner wrote or after it.
    constexpr int rounds = 12, runs = 4;
    int refused_while_writing = 0;
    for (int round = 0; round < rounds; ++round) {
        const fs::path folder = dir / ("round-" + std::to_string(round)) / "frames";
        std::vector<std::unique_ptr<Process>> started;
        std::vector<int> lengths;
        for (int run = 0; run < runs; ++run) {
            const int length = 30 + 7 * run;
            lengths.push_back(length);
            const fs::path streams = dir / ("streams-" + std::to_string(run));
            fs::create_directories(streams);
            const std::string keys =
                "0:Enter " + std::to_string(length / 2) + ":Space " + std::to_string(length) + ":Space";
            started.push_back(std::make_unique<Process>(
                streams, Launch{{"--headless", "--keys", keys, "--dump-frames", folder.string()}}));
        }
        std::vector<Exit> ended;
        for (const auto& process : started) ended.push_back(process->wait());
        const std::string refused = "kalvorin: cannot write frames into '" + folder.string() + "': ";
        int winners = 0;
        for (int run = 0; run < runs; ++run) {
            const Exit& r = ended[static_cast<std::size_t>(run)];
            SCOPED_TRACE("round " + std::to_string(round) + ", run " + std::to_string(run));
            if (r.code == 0) {
                ++winners;
                EXPECT_EQ(count_complete_frames(folder), lengths[static_cast<std::size_t>(run)]);
                continue;
            }
            EXPECT_EQ(r.code, 1) << r.err;
            const bool while_writing =
                r.err ==
                refused + "another run is writing its frames there; wait for it to end or name another folder\n";
            EXPECT_TRUE(while_writing ||
                        r.err ==
                            refused +
                                "it holds the frame-NNNNN.png files of an earlier run; remove them or name another "
                                "folder\n")
                << r.err;
            refused_while_writing += while_writing;
        }
        EXPECT_EQ(winners, 1) << "round " << round << ": " << count_frames_now(folder) << " frames";
    }
    std::printf("runs refused while another wrote: %d of %d\n", refused_while_writing, rounds * (runs - 1));
}

// --- Keys ---------------------------------------------------------------------------------

// Records a fingerprint of every presented frame.
class FingerprintFrontEnd : public TestFrontEnd {
public:
    using TestFrontEnd::TestFrontEnd;
    std::vector<std::uint64_t> frames;
    void frame_written() override {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint8_t b : machine.display_memory) h = (h ^ b) * 1099511628211ull;
        frames.push_back(h);
        TestFrontEnd::frame_written();
    }
};

std::string repeated(const std::string& item, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += " " + item;
    return out;
}

TEST(KeyFlood, ExtraKeysAreDroppedAsTheBiosDropsThemAndTheRunRepeats) {
    struct Case {
        const char* name;
        std::string keys;
        int exit_code;
        std::size_t frames;
        int keys_left;
    };
    // clang-format off
    const Case cases[] = {
        // 40 keys at frame 5 fill the 15 slots: one ends the solid part, one
        // the glenz part after its first frame, 13 are left over.
        {"forty keys at once", "0:Enter" + repeated("5:a", 40), 0, 6, 13},
        // Extended keys: each word gives two characters, so the 15 words
        // kept end the solid part and the glenz part with the first word
        // alone; the rest stay.
        {"forty extended keys", "0:Enter" + repeated("5:F1", 40), 0, 6, 14},
        // A flood at the title: the title and both parts take one character
        // each, one frame a part.
        {"flood at the title", repeated("0:Space", 100), 0, 2, 12},
        // Ctrl-Break in the middle of a flood empties the buffer; the keys
        // after it fill it again, and the break still ends the run.
        {"break inside a flood", "0:Enter" + repeated("3:a", 30) + " 3:Ctrl-Break" + repeated("3:b", 30), 255, 3, 0},
        // Sixteen keys on every frame overrun the buffer again and again; each
        // part still shows one frame and the buffer ends full but one.
        {"sixteen keys every frame", [] {
             std::string s = "0:Enter";
             for (int f = 1; f < 720; ++f) {
                 const std::string frame = std::to_string(f);
                 for (int i = 0; i < 8; ++i) s.append(" ").append(frame).append(":x ").append(frame).append(":F5");
             }
             return s;
         }(), 0, 2, 14},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<std::vector<std::uint64_t>> runs;
        for (int attempt = 0; attempt < 2; ++attempt) {
            FingerprintFrontEnd front_end(script(c.keys));
            EXPECT_EQ(run_program(front_end), c.exit_code) << c.name;
            EXPECT_EQ(front_end.frames.size(), c.frames) << c.name;
            EXPECT_EQ(emulated::keys_waiting(), c.keys_left) << c.name;
            EXPECT_LE(emulated::keys_waiting(), 15) << c.name;
            runs.push_back(front_end.frames);
        }
        EXPECT_EQ(runs[0], runs[1]) << c.name << ": the same keys gave different frames";
    }
}

TEST_F(Faults, AScriptOfThirtyThousandKeysRunsAsAnyOther) {
    // The longest script one argument can carry, nearly all of it dropped.
    const std::string keys = "0:Enter" + repeated("5:a", 30000);
    const Exit r = run({"--headless", "--keys", keys, "--dump-frames", (dir / "frames").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(count_complete_frames(dir / "frames"), 6);
}

// --- Signals -------------------------------------------------------------------------------

struct SignalCase {
    const char* name;
    int signal;
    const char* keys;
    int frames_before_signal;  // the signal comes once this many frames are on disk
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.name; }

class Signals : public Faults, public ::testing::WithParamInterface<SignalCase> {};

// SIGINT and SIGTERM end the program as Ctrl-Break does, at the end of the
// frame in progress: exit code 255, every frame on disk complete, the GIF
// and the text complete, nothing unfinished left anywhere.
TEST_P(Signals, EndTheRunAsCtrlBreakLeavingOnlyCompleteFiles) {
    const SignalCase& c = GetParam();
    const fs::path frames = dir / "frames";
    Process process(dir, {{"--headless", "--keys", c.keys, "--dump-frames", frames.string(), "--record",
                           (dir / "run.gif").string(), "--dump-text", (dir / "title.txt").string()},
                          std::nullopt});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (count_frames_now(frames) < c.frames_before_signal) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(process.running()) << "the run ended before the signal";
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
            << "not " << c.frames_before_signal << " frames in 30 s";
    }
    kill(process.pid(), c.signal);
    const int on_disk_at_signal = count_frames_now(frames);
    const Exit r = process.wait(std::chrono::seconds(120));
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.code, 255);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");

    const int written = count_complete_frames(frames);
    EXPECT_GE(written, c.frames_before_signal);
    // Promptly: the frame in progress is finished, and that is all.
    EXPECT_LE(written, on_disk_at_signal + 2);
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"frames", "run.gif", "title.txt"}));
    EXPECT_EQ(complete_gif_images(dir / "run.gif"), (written + 1) / 2);
    EXPECT_EQ(fs::file_size(dir / "title.txt"), 25u * 81u);
}

INSTANTIATE_TEST_SUITE_P(
    WhileFramesAreWritten, Signals,
    ::testing::Values(SignalCase{"SIGINT_solid", SIGINT, "0:Enter 500000:Space 1000000:Space", 20},
                      SignalCase{"SIGTERM_solid", SIGTERM, "0:Enter 500000:Space 1000000:Space", 20},
                      SignalCase{"SIGINT_glenz", SIGINT, "0:Enter 10:Space 1000000:Space", 30},
                      SignalCase{"SIGTERM_glenz", SIGTERM, "0:Enter 10:Space 1000000:Space", 30}),
    [](const ::testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

// A signal that arrives while the program is blocked writing into a pipe
// does not fail that write: the run ends with 255 once the reader catches
// up, and the reader gets the whole GIF.
TEST_F(Faults, SignalDuringABlockedWriteToAPipeStillEndsAsCtrlBreak) {
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const std::unique_ptr<const int, void (*)(const int*)> closing(&reader, [](const int* fd) { close(*fd); });
    Process process(dir, {{"--headless", "--keys", "0:Enter 500000:Space 1000000:Space", "--record", fifo.string(),
                           "--format", "gif"},
                          std::nullopt});
    // Wait until the pipe is full and the program blocked in a write into
    // it, then until the signal has been taken (it is no longer pending),
    // while the write is still blocked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto await = [&](const char* what, auto&& done) {
        while (!done()) {
            ASSERT_TRUE(process.running()) << "the run ended before " << what;
            ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "not within 30 s: " << what;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const std::string proc = "/proc/" + std::to_string(process.pid());
    await("the pipe was full and the program blocked writing it", [&] {
        int queued = 0;
        ioctl(reader, FIONREAD, &queued);
        return queued >= 65536 && read_file(proc + "/syscall").rfind(std::to_string(SYS_write) + " ", 0) == 0;
    });
    if (HasFatalFailure()) return;
    kill(process.pid(), SIGTERM);
    await("the program took the signal", [&] {
        const std::string status = read_file(proc + "/status");
        const std::uint64_t bit = std::uint64_t{1} << (SIGTERM - 1);
        for (const char* field : {"SigPnd:", "ShdPnd:"}) {
            const std::size_t at = status.find(field);
            if (at == std::string::npos || std::stoull(status.substr(at + std::strlen(field)), nullptr, 16) & bit)
                return false;
        }
        return true;
    });
    if (HasFatalFailure()) return;

    // Now read everything, until the program closes its end (promptly: it
    // ends at the end of the frame in progress).
    const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string gif;
    char buffer[65536];
    for (bool ended = false; !ended;) {
        ASSERT_TRUE(std::chrono::steady_clock::now() < ending) << "the run went on writing 30 s after the signal";
        pollfd p{reader, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(reader, buffer, sizeof buffer);
        if (n > 0) gif.append(buffer, static_cast<std::size_t>(n));
        ended = n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }
    const Exit r = process.wait(std::chrono::seconds(120));
    EXPECT_EQ(r.code, 255) << r.err;
    EXPECT_EQ(r.err, "");
    std::ofstream(dir / "read.gif", std::ios::binary) << gif;
    EXPECT_GT(complete_gif_images(dir / "read.gif"), 0);
}

// --- Long runs -------------------------------------------------------------------------------

// Frames of both parts: `per_part` frames of the solid part, then as many of
// the glenz part. Every frame is compared with the frame of the same angles in
// a run of one cycle per part, and the malloc heap and the resident memory
// are measured once the run has warmed up and again at the end.
class LongRunFrontEnd : public TestFrontEnd {
public:
    LongRunFrontEnd(std::vector<front_ends::ScriptItem> keys, std::uint64_t per_part,
                    const std::vector<std::array<std::uint8_t, 64000>>* reference)
        : TestFrontEnd(std::move(keys)), per_part_(per_part), reference_(reference) {}

    std::vector<std::array<std::uint8_t, 64000>> pictures;  // kept when there is no reference
    std::uint64_t mismatches = 0;
    std::uint64_t first_mismatch = 0;
    std::size_t heap_warm = 0, heap_end = 0;
    long rss_warm_kb = 0, rss_end_kb = 0;

    static long resident_kb() {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }

    void frame_written() override {
        const std::uint64_t k = frames_presented();
        if (reference_ == nullptr) {
            pictures.push_back(machine.display_memory);
        } else {
            // Frame k shows the angles of frame k mod 360 of its part; the
            // one-cycle run holds the solid frames at 0-359, the glenz ones
            // at 360-719.
            const std::uint64_t phase = k % 360 + (k < per_part_ ? 0 : 360);
            if (machine.display_memory != (*reference_)[phase] && mismatches++ == 0) first_mismatch = k;
        }
        if (k == 10'000 || k + 1 == 2 * per_part_) {
            const std::size_t heap = mallinfo2().uordblks;
            const long rss = resident_kb();
            (k == 10'000 ? heap_warm : heap_end) = heap;
            (k == 10'000 ? rss_warm_kb : rss_end_kb) = rss;
        }
        TestFrontEnd::frame_written();
    }

private:
    std::uint64_t per_part_;
    const std::vector<std::array<std::uint8_t, 64000>>* reference_;
};

TEST(LongRun, EveryFrameOfAMillionIsTheFrameOfTheSameAnglesAndMemoryStaysFlat) {
    // 500,000 frames a part; 18,000 (50 cycles) under the sanitizers.
    const std::uint64_t per_part = full_length ? 500'000 : 18'000;
    LongRunFrontEnd short_run(script("0:Enter 360:Space 720:Space"), 360, nullptr);
    ASSERT_EQ(run_program(short_run), 0);
    ASSERT_EQ(short_run.pictures.size(), 720u);

    const std::string keys =
        "0:Enter " + std::to_string(per_part) + ":Space " + std::to_string(2 * per_part) + ":Space";
    LongRunFrontEnd long_run(script(keys), per_part, &short_run.pictures);
    ASSERT_EQ(run_program(long_run), 0);
    EXPECT_EQ(long_run.frames_presented(), 2 * per_part);
    EXPECT_EQ(long_run.mismatches, 0u) << "first at frame " << long_run.first_mismatch;
    EXPECT_EQ(machine.heap_blocks.size(), 0u);
#if !defined(__SANITIZE_ADDRESS__)
    // Nothing is allocated per frame.
    EXPECT_EQ(long_run.heap_end, long_run.heap_warm);
#endif
    EXPECT_LE(long_run.rss_end_kb - long_run.rss_warm_kb, 256)
        << long_run.rss_warm_kb << " kB at frame 10,000, " << long_run.rss_end_kb << " kB at the end";
    RecordProperty("rss_kb_at_frame_10000", static_cast<int>(long_run.rss_warm_kb));
    RecordProperty("rss_kb_at_end", static_cast<int>(long_run.rss_end_kb));
}

TEST_F(Faults, TheExecutableRunsAMillionFramesInTheMemoryOfTenThousand) {
    const long per_part = full_length ? 500'000 : 18'000;
    auto keys = [](long frames) {
        return "0:Enter " + std::to_string(frames / 2) + ":Space " + std::to_string(frames) + ":Space";
    };
    const Exit small = run({"--headless", "--keys", keys(10'000), "--dump-text", (dir / "title.txt").string()});
    const Exit large = run({"--headless", "--keys", keys(2 * per_part), "--dump-text", (dir / "title.txt").string()});
    EXPECT_EQ(small.code, 0) << small.err;
    EXPECT_EQ(large.code, 0) << large.err;
    EXPECT_EQ(large.err, "");
    EXPECT_EQ(fs::file_size(dir / "title.txt"), 25u * 81u);
    // A leak of even two bytes a frame would take 2 MiB more; the process's
    // own pages vary by about 1.3 MiB between runs on a loaded two-core
    // machine. (The heap itself is checked exactly by the run in one process.)
    EXPECT_LE(large.max_rss_kb - small.max_rss_kb, 2048)
        << small.max_rss_kb << " kB for 10,000 frames, " << large.max_rss_kb << " kB for " << 2 * per_part;
    RecordProperty("max_rss_kb_10000_frames", static_cast<int>(small.max_rss_kb));
    RecordProperty("max_rss_kb_long_run", static_cast<int>(large.max_rss_kb));
}

// --- Spans outside the picture's rows ------------------------------------------------------

// The span writers keep every write inside the plane whatever the row, and
// write exactly the bytes y*320 + x1 .. y*320 + x2 that lie inside it; rows
// above and below the picture included (found by fuzzing the spans).
TEST(SpanFaults, RowsOutsideThePictureWriteExactlyTheirBytesInsideThePlane) {
    TestFrontEnd front_end(std::vector<front_ends::ScriptItem>{});
    emulated::power_on(front_end);
    struct Case {
        std::int16_t x1, x2, y;
    };
    // clang-format off
    const Case cases[] = {
        {5654, 28234, -2},        // bytes 5,014 to 27,594
        {320, 1000, -1},          // bytes 0 to 680
        {32640, 32767, -102},     // bytes 0 to 127
        {-32768, -2043, 256},     // bytes 49,152 to 63,999
        {-100, -50, 200},         // bytes 63,900 to 63,950
        {-32768, 32767, 300},     // bytes 63,232 to 63,999
        {0, 100, 32767},          // nothing: it starts past the end
        {0, 32767, -103},         // nothing: it ends before the start
    };
    // clang-format on
    for (const Case& c : cases) {
        for (bool add : {false, true}) {
            machine.display_memory.fill(100);
            if (add)
                add_span(c.x1, c.x2, c.y, 7, display_memory);
            else
                fill_span(c.x1, c.x2, c.y, 7, display_memory);
            const std::int64_t first = std::int64_t{c.y} * 320 + c.x1;
            const std::int64_t last = std::int64_t{c.y} * 320 + c.x2;
            int wrong = 0;
            for (std::int64_t i = 0; i < 64000; ++i) {
                const bool inside = i >= first && i <= last;
                const std::uint8_t expected = !inside ? 100 : add ? 107 : 7;
                if (machine.display_memory[static_cast<std::size_t>(i)] != expected && wrong++ == 0)
                    ADD_FAILURE() << (add ? "add_span(" : "fill_span(") << c.x1 << ", " << c.x2 << ", " << c.y
                                  << "): byte " << i << " is "
                                  << int{machine.display_memory[static_cast<std::size_t>(i)]} << ", not "
                                  << int{expected};
            }
        }
    }
}

}  // namespace
}  // namespace kalvorin::testing
