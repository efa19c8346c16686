// The frames folder on its own: which names are frames, and what a run that
// fails takes back (its frames and the folders it made, nothing that was
// there before) or a run that completes keeps.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "front_ends/outputs/frames_folder.h"
#include "pc_emulated/vga_palette.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using front_ends::FramesFolder;

TEST(FrameNames, FiveDigitsOrMoreBetweenFrameAndPng) {
    EXPECT_EQ(front_ends::frame_name(0), "frame-00000.png");
    EXPECT_EQ(front_ends::frame_name(42), "frame-00042.png");
    EXPECT_EQ(front_ends::frame_name(1'234'567), "frame-1234567.png");
    const struct {
        const char* name;
        bool frame;
    } cases[] = {
        {"frame-00000.png", true},   {"frame-1234567.png", true}, {"frame-0001.png", false},
        {"frame-0000a.png", false},  {"frame-00000.PNG", false},  {"frame-00000.png.txt", false},
        {"xframe-00000.png", false}, {"frame-.png", false},       {"frame-list.txt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(front_ends::is_frame_name(c.name), c.frame) << c.name;
}

class FramesFolderTest : public WorkFolderTest {
protected:
    // Writes frames first..last into `folder`.
    static void write_frames(FramesFolder& folder, std::uint64_t first, std::uint64_t last) {
        const std::vector<std::uint8_t> pixels(320 * 200, 7);
        for (std::uint64_t i = first; i <= last; ++i)
            ASSERT_FALSE(folder.write(i, pixels.data(), emulated::default_palette)) << "frame " << i;
    }
};

TEST_F(FramesFolderTest, ARollBackTakesTheFramesAndTheFoldersItMadeAndNothingElse) {
    // "old" was there, with a file of its own; "old/new/frames" is made.
    fs::create_directory(dir / "old");
    std::ofstream(dir / "old" / "notes.txt") << "mine";
    {
        FramesFolder frames;
        ASSERT_FALSE(frames.open((dir / "old" / "new" / "frames").string()));
        EXPECT_TRUE(fs::is_directory(dir / "old" / "new" / "frames"));
        write_frames(frames, 0, 2);
        EXPECT_EQ(names_in(dir / "old" / "new" / "frames"),
                  (std::vector<std::string>{"frame-00000.png", "frame-00001.png", "frame-00002.png"}));
        frames.roll_back();
        EXPECT_FALSE(frames.active());
    }
    EXPECT_EQ(names_in(dir / "old"), std::vector<std::string>{"notes.txt"});

    // A folder that was there stays, with what it held; a run that ends
    // unfinished is taken back as well.
    std::ofstream(dir / "old" / "frame-1.png") << "not a frame of a run";
    {
        FramesFolder frames;
        ASSERT_FALSE(frames.open((dir / "old").string()));
        write_frames(frames, 3, 5);
    }
    EXPECT_EQ(names_in(dir / "old"), (std::vector<std::string>{"frame-1.png", "notes.txt"}));
    EXPECT_EQ(read_file(dir / "old" / "frame-1.png"), "not a frame of a run");
}

TEST_F(FramesFolderTest, AKeptRunStaysAndTheNextIsRefused) {
    const std::string folder = (dir / "a" / "b").string();
    {
        FramesFolder frames;
        ASSERT_FALSE(frames.open(folder));
        write_frames(frames, 0, 1);
        frames.keep();
    }
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"frame-00000.png", "frame-00001.png"}));
    FramesFolder again;
    const front_ends::Error error = again.open(folder);
    ASSERT_TRUE(error);
    EXPECT_EQ(error.message(), "cannot write frames into '" + folder +
                                   "': it holds the frame-NNNNN.png files of an earlier run; remove them or name "
                                   "another folder");
    EXPECT_FALSE(again.active());
    // The refusal takes nothing away.
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"frame-00000.png", "frame-00001.png"}));
}

TEST_F(FramesFolderTest, AFolderAnotherRunIsWritingIntoIsRefusedAndKeptForIt) {
    // The first run made the folders and writes its frames; a second one,
    // started before the first has written any, is refused, and leaves the
    // folders the first one holds. Once the first is done, its frames stay
    // and the next run is refused for them.
    const std::string folder = (dir / "new" / "frames").string();
    FramesFolder first;
    ASSERT_FALSE(first.open(folder));
    for (int attempt = 0; attempt < 2; ++attempt) {
        FramesFolder second;
        const front_ends::Error error = second.open(folder);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.message(), "cannot write frames into '" + folder +
                                       "': another run is writing its frames there; wait for it to end or name "
                                       "another folder");
        EXPECT_FALSE(second.active());
        EXPECT_TRUE(fs::is_directory(folder));
        if (attempt == 0) write_frames(first, 0, 1);
    }
    write_frames(first, 2, 2);
    EXPECT_EQ(names_in(folder), (std::vector<std::string>{"frame-00000.png", "frame-00001.png", "frame-00002.png"}));
    first.keep();
    FramesFolder after;
    ASSERT_TRUE(after.open(folder));
    // A run taken back lets the next one have the folder.
    FramesFolder other, next;
    const std::string another = (dir / "another").string();
    ASSERT_FALSE(other.open(another));
    write_frames(other, 0, 0);
    other.roll_back();
    EXPECT_FALSE(fs::exists(another));
    ASSERT_FALSE(next.open(another));
}

}  // namespace
}  // namespace kalvorin::testing
