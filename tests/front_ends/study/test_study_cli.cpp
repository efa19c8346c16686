// kalvorin --headless --study as its user meets it: the view written as an
// RGB PNG of the size asked for, the picture in it 4:3; one-line refusals
// that write nothing; the run's own outputs the same as without --study.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "study_support.h"
#include "support/rgb_png.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using test::read_rgb_png;
using test::RgbImage;

class StudyCli : public WorkFolderTest {
protected:
    // Wraps the full path in single quotes for a shell command line, so spaces and other special
    // characters in the folder's name stay part of one argument. The path must hold no single
    // quote of its own. Expected messages use the bare path instead, since the shell strips the
    // quotes before the program sees them.
    std::string path(const std::string& name) const {
        std::string quoted = "'";
        quoted += (dir / name).string();
        quoted += '\'';
        return quoted;
    }
    // Tests of refused or failed runs compare this with an empty list, so a stray file or folder
    // of any name fails them, not only the outputs named on the command line.
    std::vector<std::string> listing() const { return names_in(dir); }
};

// The PNG's header: its size and whether it is plain 8-bit RGB.
PngFile header_of(const fs::path& file) { return read_png_file(file, false); }

TEST_F(StudyCli, TheViewIsAnRgbPngOfTheSizeAskedWithThePictureCentredAt4By3) {
    // The frame comes from a separate run without the study, so the view is checked against the
    // program's own picture. The lambda lets frame be const; it uses EXPECT because gtest's ASSERT
    // returns no value and would not compile in a function that returns one.
    const DumpedFrame frame = [&] {
        EXPECT_EQ(run_kalvorin("--headless --dump-frames " + path("f")), 0);
        return read_dumped_frame(dir / "f" / "frame-00400.png");
    }();
    struct Size {
        const char* option;
        int width, height;
    };
    // The empty option stands for the default size. The others cover a view wider than 4:3, one
    // taller than it, and scales that are no whole multiple of the frame's 320x200 pixels.
    const Size sizes[] = {{"", 1280, 960},
                          {"--view-size 640x480", 640, 480},
                          {"--view-size 1600x900", 1600, 900},
                          {"--view-size 700x800", 700, 800},
                          {"--view-size 320x240", 320, 240}};
    for (const Size& size : sizes) {
        std::string err;
        ASSERT_EQ(run_kalvorin("--headless --study --frame 400 --view " + path("v.png") + " " + size.option, &err), 0)
            << err;
        const PngFile h = header_of(dir / "v.png");
        EXPECT_EQ(h.width, size.width) << size.option;
        EXPECT_EQ(h.height, size.height) << size.option;
        EXPECT_EQ(h.colour_type, PNG_COLOR_TYPE_RGB) << size.option;
        EXPECT_EQ(h.bit_depth, 8) << size.option;
        RgbImage image;
        ASSERT_TRUE(read_rgb_png((dir / "v.png").string(), image, "test"));
        // The largest 4:3 picture that fits, centred; black around it. Each
        // of its pixels is the frame's pixel it falls in.
        const int w = std::min(size.width, size.height * 4 / 3), h4 = w * 3 / 4;
        // At 1600x900, w is min(1600, 1200) = 1200 and h4 is 900, so the picture starts at x 200.
        // At 700x800, w is 700 and h4 is 525, and the 275 spare rows put it at y 137, the half
        // rounded down.
        const PixelRect picture{(size.width - w) / 2, (size.height - h4) / 2, w, h4};
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x) {
                std::uint32_t want = 0;
                if (x >= picture.x && x < picture.x + picture.w && y >= picture.y && y < picture.y + picture.h) {
                    // The dumped frame holds palette indexes, 320 to a row, so the colour takes
                    // two lookups: view position to frame pixel, then index to palette entry. It
                    // is packed with red highest, to match what image.at gives.
                    const png_color& c = frame.palette[frame.pixels[static_cast<std::size_t>(
                        frame_row(picture, y) * 320 + frame_column(picture, x))]];
                    want = static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 | c.blue;
                }
                // ASSERT stops at the first wrong pixel; a shifted picture would otherwise report
                // up to 1,440,000 failures at 1600x900.
                ASSERT_EQ(image.at(x, y), want) << size.option << " at " << x << "," << y;
            }
        // Each size writes to the same name. With the old file gone, a run that returned 0 without
        // writing could not pass on the view left by the size before.
        fs::remove(dir / "v.png");
    }
}

TEST_F(StudyCli, AViewWithOverlaysIsTheOneTheStudyCoreDraws) {
    ASSERT_EQ(run_kalvorin("--headless --study --frame 123 --overlay all --pixel 150,90 --step 4 --view-size 800x600 "
                           "--view " +
                           path("v.png")),
              0);
    RgbImage image;
    ASSERT_TRUE(read_rgb_png((dir / "v.png").string(), image, "test"));
    // These settings must repeat the options of the command above one for one; what is not set
    // here is compared at its default on both sides.
    StudySettings settings;
    settings.overlays = every_overlay;
    settings.pixel = {150, 90};
    settings.step = 4;
    // The command gave no --keys, so the run to compare with is the one of the default key script.
    const StudyView view = draw_study_view(timeline_of(default_key_script), 123, settings, 800, 600);
    ASSERT_EQ(image.width, view.width);
    ASSERT_EQ(image.height, view.height);
    // The core's pixels carry a fourth byte above red, green and blue that an RGB PNG has no room
    // for, so it is masked off before comparing.
    for (int y = 0; y < view.height; ++y)
        for (int x = 0; x < view.width; ++x)
            ASSERT_EQ(image.at(x, y), view.pixels[static_cast<std::size_t>(y * view.width + x)] & 0xFFFFFFu)
                << x << "," << y;
    // Step 4 of frame 123's replay is a comparison of the sort: nothing is drawn yet, the picture's middle is black.
    EXPECT_NE(view.text.find("sort replay: step 4 of 0-"), std::string::npos) << view.text;
    // The leading newline ties the mark to the start of a line, so the step marked in the list
    // must be step 4 itself and not a number inside other text.
    EXPECT_NE(view.text.find("\n> 4 places "), std::string::npos) << view.text;
}

// The side and curves overlays headless: the view's pixels and its text the
// study core's, in both parts.
TEST_F(StudyCli, TheSideAndCurvesOverlaysAreTheStudyCoresViewAndText) {
    for (const int n : {100, 500}) {
        std::string err;
        ASSERT_EQ(run_kalvorin("--headless --study --frame " + std::to_string(n) +
                                   " --overlay side,curves --view-size 1280x960 --view " + path("v.png") +
                                   " --view-text " + path("t.txt"),
                               &err),
                  0)
            << err;
        StudySettings settings;
        settings.overlays = overlay_side | overlay_curves;
        const StudyView view = draw_study_view(timeline_of(default_key_script), n, settings, 1280, 960);
        RgbImage image;
        ASSERT_TRUE(read_rgb_png((dir / "v.png").string(), image, "test"));
        ASSERT_EQ(image.width, view.width);
        ASSERT_EQ(image.height, view.height);
        for (int y = 0; y < view.height; ++y)
            for (int x = 0; x < view.width; ++x)
                ASSERT_EQ(image.at(x, y), view.pixels[static_cast<std::size_t>(y * view.width + x)] & 0xFFFFFFu)
                    << x << "," << y;
        const std::string text = read_file(dir / "t.txt");
        EXPECT_EQ(text, view.text);
        for (const char* holds : {"\nside: from above", "\nface 1: depth sum ", "\ncurves: frames 0-719",
                                  "\nfaces flip between seen and turned away at "})
            EXPECT_NE(text.find(holds), std::string::npos) << holds << "\n" << text;
        fs::remove(dir / "v.png");
        fs::remove(dir / "t.txt");
    }
}

TEST_F(StudyCli, BadValuesGiveOneLineAndExitCodeTwoAndWriteNothing) {
    const std::string view = " --view " + path("v.png");
    const std::string frames = " --dump-frames " + path("f");
    struct Case {
        std::string arguments;
        std::string message;
    };
    const Case cases[] = {
        {"--headless --study", "--study writes a view with --headless: give --view FILE.png or --view-text FILE"},
        {"--headless --frame 5" + view, "--frame has no meaning without --study"},
        {"--study" + view, "--view has no meaning with the window"},
        {"--headless --study --view " + path("v.gif"),
         "--view writes a PNG: '" + (dir / "v.gif").string() + "' names another format (give it a .png name)"},
        {"--headless --study --frame 720" + view + frames, "--frame 720: the run's frames are 0-719"},
        {"--headless --study --keys '0:Enter 10:Space' --frame 11" + view + frames,
         "--frame 11: the run's frames are 0-10"},
        {"--headless --study --heap 63999" + view + frames,
         "--frame 0: the run presented no frame (it ended with exit code 203)"},
        // Ctrl-Break before the program starts ends it at its first line of text.
        {"--headless --study --keys '0:Ctrl-Break' --frame title" + view + frames,
         "--frame title: the run ended before its title screen"},
        {"--headless --study --frame title --step 1" + view, "--step: the title has no replay"},
        // A glenz frame's replay: the cleared plane, then the six additions.
        {"--headless --study --frame 360 --step 7" + view + frames, "--step 7: frame 360's replay has steps 0-6"},
        {"--headless --study --overlay nope" + view,
         "--overlay takes faces, order, corners, sort, palette, pixel, numbers, turn, side, curves, coverage, all or "
         "none, separated "
         "by "
         "commas, "
         "not 'nope'"},
        {"--headless --study --pixel 1,2,3" + view,
         "--pixel takes X,Y within the 320x200 frame (0-319, 0-199), not '1,2,3'"},
        {"--headless --study --stats" + view, "--stats has no meaning with --headless --study"},
        {"--headless --study --view - --dump-text -",
         "--view and --record or --dump-text cannot both write to standard output (-)"},
        {"--headless --study --view-text - --record -",
         "--view-text and --record or --dump-text cannot both write to standard output (-)"},
        {"--headless --study --view - --view-text -",
         "--view and --view-text cannot both write to standard output (-)"},
        {"--headless --view-text " + path("t.txt"), "--view-text has no meaning without --study"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(run_kalvorin(c.arguments, &err), 2) << c.arguments;
        EXPECT_EQ(err, "kalvorin: " + c.message + "\nsee 'kalvorin --help'\n") << c.arguments;
        EXPECT_EQ(listing(), std::vector<std::string>{}) << c.arguments;
    }
}

TEST_F(StudyCli, AViewThatCannotBeWrittenTakesTheRunsOutputsBack) {
    std::string err;
    // The folder "missing" does not exist, so the view cannot be opened although both dumps have
    // good paths. The exit code is 1 for a failed write, where refused arguments give 2.
    EXPECT_EQ(run_kalvorin("--headless --study --dump-frames " + path("f") + " --dump-text " + path("t.txt") +
                               " --view " + path("missing/v.png"),
                           &err),
              1);
    // rfind from position 0 tests only how the text begins; the reason after the colon is left
    // open. The count below holds the message to one line, with no help hint.
    EXPECT_EQ(err.rfind("kalvorin: cannot write '" + (dir / "missing/v.png").string() + "': ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
    EXPECT_EQ(listing(), std::vector<std::string>{});
}

// What the run writes with --study is what it writes without: the study
// draws its overlays on its own pictures, never on the program's frames.
TEST_F(StudyCli, TheRunsFramesTextAndRecordingAreTheSameWithTheStudy) {
    for (const char* keys : {default_key_script, "0:Enter 50:Space 80:Space"}) {
        // Both runs get the same keys and outputs that differ only in the tag, such as fa and fb,
        // so a difference between the files can come only from the study's options.
        const auto outputs = [&](const char* tag) {
            std::string arguments = " --keys '";
            arguments += keys;
            arguments += "' --dump-frames " + path(std::string("f") + tag);
            arguments += " --dump-text " + path(std::string("t") + tag);
            arguments += " --record " + path(std::string("r") + tag + ".gif");
            return arguments;
        };
        ASSERT_EQ(run_kalvorin("--headless" + outputs("a")), 0);
        ASSERT_EQ(run_kalvorin("--headless --study --overlay all --frame 70 --pixel 100,100 --view " + path("v.png") +
                               outputs("b")),
                  0);
        EXPECT_EQ(read_file(dir / "ta"), read_file(dir / "tb"));
        EXPECT_EQ(read_file(dir / "ra.gif"), read_file(dir / "rb.gif"));
        // The loop below walks the names in fa alone. Equal lists first make sure that fb has no
        // extra frame and lacks none.
        ASSERT_EQ(names_in(dir / "fa"), names_in(dir / "fb"));
        for (const std::string& name : names_in(dir / "fa"))
            ASSERT_EQ(read_file(dir / "fa" / name), read_file(dir / "fb" / name)) << keys << ": " << name;
        // The second key script reuses these names, and its shorter run would otherwise find
        // frames left over from the first.
        for (const char* name : {"fa", "fb", "ta", "tb", "ra.gif", "rb.gif", "v.png"}) fs::remove_all(dir / name);
    }
}

TEST_F(StudyCli, TheRunsVideoIsTheSameWithTheStudy) {
    const std::string keys = " --keys '0:Enter 50:Space 80:Space'";
    ASSERT_EQ(run_kalvorin("--headless --record " + path("a.mp4") + keys), 0);
    ASSERT_EQ(run_kalvorin("--headless --study --overlay all --frame 60 --view " + path("v.png") + " --record " +
                           path("b.mp4") + keys),
              0);
    const std::string a = read_file(dir / "a.mp4");
    // Two empty or cut-off videos would also be equal, so the size is checked before the contents.
    // The comparison sits in EXPECT_TRUE to keep a failure from printing the binary data.
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == read_file(dir / "b.mp4"));
}

TEST_F(StudyCli, StandardOutputTakesTheViewForADash) {
    // The shell sends standard output to a file, so whatever the program prints there besides the
    // picture ends up in it too.
    const std::string command = std::string("'") + KALVORIN_BINARY + "' --headless --study --view - >" + path("out");
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string out = read_file(dir / "out");
    ASSERT_GT(out.size(), 8u);
    // These are the eight signature bytes that open a PNG; a status message printed ahead of the
    // picture would push them out of place.
    EXPECT_EQ(out.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(header_of(dir / "out").width, 1280);
}

// --view-text: the view's text as its panels say it, written as every
// output is, alone or beside the PNG.
TEST_F(StudyCli, TheViewsTextIsWhatItsPanelsSayAloneOrBesideThePicture) {
    StudySettings settings;
    settings.overlays = overlay_numbers | overlay_order;
    const std::string options = "--headless --study --frame 100 --overlay numbers,order --view-size 960x720";
    const StudyView view = draw_study_view(timeline_of(default_key_script), 100, settings, 960, 720);
    // Frame 100's angles by the run's rule: x twice the frame, y four
    // times, z the frame itself, in degrees modulo 360.
    EXPECT_NE(view.text.find("\nangles x 200 y 40 z 100\n"), std::string::npos) << view.text;
    EXPECT_NE(view.text.find("\nangle y  40: sin  10531 cos  12551\n"), std::string::npos) << view.text;

    std::string err;
    ASSERT_EQ(run_kalvorin(options + " --view-text " + path("t.txt"), &err), 0) << err;
    EXPECT_EQ(read_file(dir / "t.txt"), view.text);
    EXPECT_EQ(listing(), std::vector<std::string>{"t.txt"});
    fs::remove(dir / "t.txt");

    ASSERT_EQ(run_kalvorin(options + " --view " + path("v.png") + " --view-text " + path("t.txt"), &err), 0) << err;
    EXPECT_EQ(read_file(dir / "t.txt"), view.text);
    EXPECT_EQ(header_of(dir / "v.png").width, 960);
    EXPECT_EQ(listing(), (std::vector<std::string>{"t.txt", "v.png"}));
    fs::remove(dir / "t.txt");

    // "-": standard output, the PNG beside it in its file.
    const ShellRun run =
        run_through_shell(options + " --view " + path("v.png") + " --view-text -", dir / "err", dir / "out");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, view.text);
    EXPECT_EQ(listing(), std::vector<std::string>{"v.png"});
}

TEST_F(StudyCli, AViewTextThatCannotBeWrittenFailsInOneLineAndLeavesNothing) {
    // A folder that is not there fails it as it opens; a full device, as it
    // is completed, after the view's PNG is written: that is taken back too.
    for (const std::string& text : {(dir / "missing/t.txt").string(), std::string("/dev/full")})
        for (const std::string& also : {std::string(), " --view " + path("v.png")}) {
            std::string err;
            EXPECT_EQ(
                run_kalvorin("--headless --study --dump-text " + path("d.txt") + also + " --view-text '" + text + "'",
                             &err),
                1)
                << text << also;
            EXPECT_EQ(err.rfind("kalvorin: cannot write '" + text + "': ", 0), 0u) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_EQ(listing(), std::vector<std::string>{}) << text << also;
        }
}

}  // namespace
}  // namespace kalvorin::testing
