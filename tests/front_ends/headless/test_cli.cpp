// The real executable: what a run leaves behind, its exit codes and its
// answers to bad input.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/expected_title.h"
#include "support/png_file.h"
#include "support/shell_run.h"
#include "support/work_folder.h"
#include "pc_emulated/vga_palette.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using Result = ShellRun;

// Each test works in its own folder, dir, and judges the program by its exit code, its two output
// streams and the files it leaves there.
class Cli : public WorkFolderTest {
protected:
    // The arguments go through a shell, which is why the tests put paths in single quotes. Both
    // streams are caught in files inside dir; the tests that list the folder afterwards rely on
    // these two being gone once the run is over.
    Result run(const std::string& arguments) { return run_through_shell(arguments, dir / "stderr", dir / "stdout"); }

    // Files in the work folder, hidden ones (unfinished outputs) included.
    std::vector<std::string> listing() {
        // The directory is read in no particular order, so a test that expects more than one name
        // has to sort the result first.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(Cli, DefaultRunWritesTheTitleAnd720Frames) {
    const Result r = run("--headless --dump-frames '" + (dir / "frames").string() + "' --dump-text '" +
                         (dir / "title.txt").string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(dir / "title.txt"), expected_title_screen());

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "frames")) names.push_back(entry.path().filename().string());
    // The numbers are padded to five digits, so sorting by name is sorting by frame.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 720u);
    EXPECT_EQ(names.front(), "frame-00000.png");
    EXPECT_EQ(names.back(), "frame-00719.png");

    // Frame 0: the solid cube at (0, 0, 0) is face 1 alone, columns 93-227
    // of rows 33-167 in colour 3, through the default palette.
    const PngFile first = read_png_file(dir / "frames" / "frame-00000.png");
    // The size is asserted before the pixels are read, because the loops below index 320 * 200 of
    // them.
    ASSERT_EQ(first.width, 320);
    ASSERT_EQ(first.height, 200);
    EXPECT_EQ(first.colour_type, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(first.bit_depth, 8);
    ASSERT_EQ(first.palette.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const auto& c = emulated::default_palette[static_cast<std::size_t>(i)];
        const png_color& p = first.palette[static_cast<std::size_t>(i)];
        // Adding 31, half of 63 rounded down, makes the integer division round to the nearest. For
        // 42: (10710 + 31) / 63 = 170; for 21: (5355 + 31) / 63 = 85.
        ASSERT_EQ(p.red, (c.red * 255 + 31) / 63) << i;
        ASSERT_EQ(p.green, (c.green * 255 + 31) / 63) << i;
        ASSERT_EQ(p.blue, (c.blue * 255 + 31) / 63) << i;
    }
    EXPECT_EQ(first.palette[3].green, 170);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            // The face is a square of 135 by 135 pixels with both edges included: 227 - 93 + 1 and
            // 167 - 33 + 1. Everything outside it must be colour 0.
            const bool inside = x >= 93 && x <= 227 && y >= 33 && y <= 167;
            ASSERT_EQ(first.pixels[static_cast<std::size_t>(y * 320 + x)], inside ? 3 : 0) << x << "," << y;
        }

    // Frame 360, the first glenz frame, is again at (0, 0, 0): the back
    // square's inside holds 12 (faces 1 and 3), shown as (12, 0, 12).
    const PngFile glenz = read_png_file(dir / "frames" / "frame-00360.png");
    ASSERT_EQ(glenz.palette.size(), 256u);
    // The first pixel is the centre of the picture, inside the square; the next, at (10, 10), is
    // background.
    EXPECT_EQ(glenz.pixels[100 * 320 + 160], 12);
    EXPECT_EQ(glenz.pixels[10 * 320 + 10], 0);
    // Each PNG carries the palette in force at its own frame. Here entry 12 has red 12, which
    // becomes (3060 + 31) / 63 = 49, and entry 63 has full blue, while entry 64 still holds its
    // default.
    EXPECT_EQ(glenz.palette[12].red, (12 * 255 + 31) / 63);
    EXPECT_EQ(glenz.palette[12].green, 0);
    EXPECT_EQ(glenz.palette[63].blue, 255);
    EXPECT_EQ(glenz.palette[64].red, (emulated::default_palette[64].red * 255 + 31) / 63);
}

TEST_F(Cli, RecordingKeepsEveryOtherFrameAtTheRealPace) {
    const fs::path gif_path = dir / "run.gif";
    const Result r = run("--headless --record '" + gif_path.string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(gif_path.c_str(), &error);
    ASSERT_NE(gif, nullptr);
    // This reads the whole file into memory; the image count and the saved images used below are
    // filled in by it.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    // Every other one of the 720 frames makes 360 images.
    ASSERT_EQ(gif->ImageCount, 360);
    bool loops = false;
    // The loop extension stands before the first image.
    const SavedImage& opening = gif->SavedImages[0];
    for (int i = 0; i < opening.ExtensionBlockCount; ++i) {
        const ExtensionBlock& block = opening.ExtensionBlocks[i];
        // The block's bytes have no terminating zero, so the length is tested first and given to
        // the string.
        if (block.ByteCount == 11 && std::string(reinterpret_cast<char*>(block.Bytes), 11) == "NETSCAPE2.0")
            loops = true;
    }
    EXPECT_TRUE(loops);
    long total = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        // GIF delays are whole hundredths of a second. Two refreshes last 2 * 100 / 70.0863 = 2.85
        // of them, so the delays must be a mix of 2 and 3 whose sum stays within one hundredth of
        // the true length, about 1027.3.
        EXPECT_TRUE(control.DelayTime == 2 || control.DelayTime == 3) << i << ": " << control.DelayTime;
        total += control.DelayTime;
    }
    // 720 refreshes at 70.086 Hz are 10.273 s.
    EXPECT_NEAR(static_cast<double>(total), 720 * 100 / 70.0863, 1.0);
    // The first frame is frame 0 of the run.
    EXPECT_EQ(gif->SavedImages[0].RasterBits[100 * 320 + 160], 3);
    // Closing frees the saved images, so this comes after the last look at them.
    DGifCloseFile(gif, &error);
    EXPECT_EQ(listing(), std::vector<std::string>{"run.gif"});
}

TEST_F(Cli, HeapTooSmallGivesTheExactReportAnd203) {
    // The back buffer takes 320 * 200 = 64,000 bytes, and this heap is one byte short. The report
    // goes to standard output with a DOS line end, and standard error stays empty.
    const Result r = run("--headless --heap 63999");
    EXPECT_EQ(r.exit_code, 203);
    EXPECT_EQ(r.out, "Runtime error 203 at 0000:0A2F.\r\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(Cli, ExitCodesOfTheRun) {
    EXPECT_EQ(run("--headless").exit_code, 0);
    EXPECT_EQ(run("--headless --keys '0:Enter 3:Ctrl-Break'").exit_code, 255);
    // Enter leaves the title and Space ends the solid part, but no key is left to end the glenz
    // part. The run then stops with its own exit code, 3, and names the frame where the script ran
    // out.
    const Result ran_out = run("--headless --keys '0:Enter 10:Space'");
    EXPECT_EQ(ran_out.exit_code, 3);
    EXPECT_NE(ran_out.err.find("frame 11"), std::string::npos) << ran_out.err;
}

TEST_F(Cli, TwoCharacterKeyAtTheTitleMakesTheSolidPartOneFrame) {
    // F1 puts two characters in the buffer. The title takes the first, and the second is already
    // waiting when the solid part starts, so that part ends after one frame. Space at frame 4 ends
    // the glenz part.
    const Result r = run("--headless --keys '0:F1 4:Space' --dump-frames '" + (dir / "f").string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // One solid frame, then glenz frames 1-3.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "f"), fs::directory_iterator()), 4);
    // Entry 1 tells the two parts apart: its red is 0 in the default palette and 1 in the glenz
    // palette, which becomes (255 + 31) / 63 = 4.
    EXPECT_EQ(read_png_file(dir / "f" / "frame-00000.png").palette[1].red, 0);
    EXPECT_EQ(read_png_file(dir / "f" / "frame-00001.png").palette[1].red, 4);
}

TEST_F(Cli, BadInputGivesOneLineAndWritesNothing) {
    const std::string frames = "--dump-frames '" + (dir / "frames").string() + "' ";
    for (const std::string& arguments :
         {frames + "--headless --bogus", frames + "--headless --keys '0:Nope'", frames + "--headless --keys '0Enter'",
          frames + "--headless --keys '0:Enter x:a'", frames + "--headless --heap lots",
          frames + "--headless --heap 9999999", frames + "--headless --keys",
          // Numbers that would wrap round to a small one: 2^64 + 1 is 1 in 64 bits.
          frames + "--headless --heap 18446744073709551617", frames + "--headless --heap=36893488147419103233",
          frames + "--headless --keys '0:Enter 18446744073709551617:Space'",
          // A slip of an option's name: the line names the option meant.
          frames + "--headless --stat",
          // An argument holding a line break or a terminal's escape is
          // still said on one line, the control characters written out.
          frames + "--headless \"$(printf '%s\\n%s' --bo gus)\"",
          frames + "--headless --keys \"$(printf '0:En\\033[2Jter')\"",
          // Standard output is the terminal the demo is drawn in.
          frames + "--terminal --dump-text -", frames + "--terminal --record -", frames + "--terminal --scale 3",
          // An operand after the end of the options.
          frames + "--headless -- --stats",
          // Five thousand characters, quoted in sixty.
          frames + "--headless --keys \"0:$(head -c 5000 /dev/zero | tr '\\0' a)\""}) {
        const Result r = run(arguments);
        EXPECT_EQ(r.exit_code, 2) << arguments;
        EXPECT_EQ(r.out, "") << arguments;
        // The error's line, then where the usage is: the line stays on screen.
        EXPECT_EQ(r.err.rfind("kalvorin: ", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nsee 'kalvorin --help'\n")) << r.err;
        EXPECT_LT(r.err.size(), 200u) << r.err;
        EXPECT_TRUE(listing().empty()) << arguments;
    }
    EXPECT_EQ(run("--headless \"$(printf '%s\\303\\251\\377' --a)\"").err,
              "kalvorin: unknown option '--a\xc3\xa9\\xff'\nsee 'kalvorin --help'\n");
    EXPECT_EQ(run("--headless --stat").err,
              "kalvorin: unknown option '--stat': did you mean --stats?\nsee 'kalvorin --help'\n");
    EXPECT_EQ(run("--headless \"$(printf '%s\\t%s\\177' --a b)\"").err,
              "kalvorin: unknown option '--a\\tb\\x7f'\nsee 'kalvorin --help'\n");
}

TEST_F(Cli, AReaderThatGoesAwayIsAnOutputThatCannotBeWritten) {
    // The GIF goes to a pipe whose reader stops after 10 bytes: the run says
    // it cannot write and ends with 1 rather than dying of SIGPIPE.
    const std::string command = std::string("bash -c \"set -o pipefail; '") + KALVORIN_BINARY +
                                "' --headless --record /dev/stdout 2>'" + (dir / "err").string() +
                                "' | head -c 10 >/dev/null\"";
    // The pipefail setting makes the pipeline report the program's failure instead of the success
    // of head. Had SIGPIPE killed the program, bash would give 128 + 13 = 141. The result is a
    // wait status, so it is taken apart before it is compared.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(dir / "err").rfind("kalvorin: cannot write '/dev/stdout'", 0), 0u) << read_file(dir / "err");
}

TEST_F(Cli, HelpAndVersion) {
    const Result help = run("--help");
    EXPECT_EQ(help.exit_code, 0);
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // that the text begins with these words.
    EXPECT_EQ(help.out.rfind("usage: kalvorin", 0), 0u);
    for (const char* option : {"--headless", "--keys", "--dump-frames", "--dump-text", "--record", "--heap", "--scale",
                               "--fullscreen", "--square-pixels", "--integer-scale", "--vsync", "--stats"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const Result version = run("--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("kalvorin ", 0), 0u);
}

TEST_F(Cli, OutputsThatCannotBeWrittenGiveExit1AndNoFile) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the first run.
    std::ofstream(dir / "plain-file") << "x";
    fs::create_directory(dir / "locked");
    // Without write permission no file can be made in the folder. Read permission is kept because
    // the test lists the folder at the end.
    fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = geteuid() == 0;  // root writes into a read-only folder
    struct Case {
        std::string arguments;
        bool needs_non_root;
    };
    // The paths fail in different ways: a plain file where a folder is needed, a missing parent, a
    // folder where a file is needed, and /proc, which takes no new folders. /dev/full can be
    // opened, but each write to it fails as on a full disk.
    const Case cases[] = {
        {"--dump-frames '" + (dir / "plain-file").string() + "'", false},
        {"--dump-frames '" + (dir / "plain-file" / "sub").string() + "'", false},
        {"--record '" + (dir / "missing" / "run.gif").string() + "'", false},
        {"--dump-text '" + (dir / "locked").string() + "'", false},
        {"--record '" + (dir / "locked" / "run.gif").string() + "'", true},
        {"--dump-text /dev/full", false},
        {"--record /dev/full", false},
        {"--dump-frames /proc/kalvorin-frames", false},
    };
    for (const Case& c : cases) {
        if (c.needs_non_root && root) continue;
        const Result r = run("--headless " + c.arguments);
        EXPECT_EQ(r.exit_code, 1) << c.arguments;
        EXPECT_EQ(r.err.rfind("kalvorin: cannot write", 0), 0u) << r.err;
        // One line only: the pointer to --help follows errors in the arguments, not failures to
        // write.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    // Nothing but what the test made.
    std::vector<std::string> names = listing();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"locked", "plain-file"}));
    EXPECT_TRUE(fs::is_empty(dir / "locked"));
}

}  // namespace
}  // namespace kalvorin::testing
