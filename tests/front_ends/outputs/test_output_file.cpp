// One output file on its own: the name asked for keeps what it held until
// the file is complete, a file that is not completed or fails leaves no
// trace (a write that failed on the way too, though the disk has room again
// when the file is completed), what cannot be written says why; and a
// screenshot's name is never one already taken, whatever takes it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "front_ends/outputs/output_file.h"
#include "support/small_disk.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

using front_ends::claim_screenshot_name;
using front_ends::Error;
using front_ends::OutputFile;
using front_ends::Result;

class OutputFileTest : public SmallDiskTest {
protected:
    std::string path(const char* name) const { return (dir / name).string(); }

    static void put(OutputFile& file, const std::string& text) {
        ASSERT_NE(file.stream(), nullptr);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.stream()), text.size());
        ASSERT_EQ(std::fflush(file.stream()), 0);  // on the disk, wherever it goes
    }
};

TEST_F(OutputFileTest, TheNameKeepsItsOldContentsUntilTheCommit) {
    std::ofstream(dir / "run.gif") << "the older file";
    OutputFile file;
    ASSERT_FALSE(file.create(path("run.gif")));
    EXPECT_FALSE(file.straight());
    put(file, "the new one");

    // Meanwhile the bytes are under a hidden name beside it.
    EXPECT_EQ(read_file(dir / "run.gif"), "the older file");
    const std::vector<std::string> names = names_in(dir);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_TRUE(names[0].starts_with(".run.gif.part-")) << names[0];
    EXPECT_EQ(read_file(dir / names[0]), "the new one");

    ASSERT_FALSE(file.commit());
    EXPECT_EQ(read_file(dir / "run.gif"), "the new one");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"run.gif"});
    EXPECT_EQ(file.stream(), nullptr);
}

TEST_F(OutputFileTest, AFileNotCommittedLeavesNoTrace) {
    std::ofstream(dir / "title.txt") << "the older file";
    {
        OutputFile discarded;
        ASSERT_FALSE(discarded.create(path("title.txt")));
        put(discarded, "half a dump");
        discarded.discard();
        EXPECT_EQ(discarded.stream(), nullptr);
    }
    {
        OutputFile forgotten;  // its end takes it back
        ASSERT_FALSE(forgotten.create(path("new.gif")));
        put(forgotten, "half a recording");
    }
    EXPECT_EQ(read_file(dir / "title.txt"), "the older file");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"title.txt"});
}

TEST_F(OutputFileTest, ACommitThatFailsSaysWhyAndLeavesNoTemporaryFile) {
    // The name turns into a folder while the file is written: the rename
    // cannot replace it.
    OutputFile renamed;
    ASSERT_FALSE(renamed.create(path("run.gif")));
    put(renamed, "a recording");
    fs::create_directory(dir / "run.gif");
    std::ofstream(dir / "run.gif" / "mine") << "mine";
    const Error rename_error = renamed.commit();
    ASSERT_TRUE(rename_error);
    EXPECT_EQ(rename_error.message(), "cannot write '" + path("run.gif") + "': " + std::strerror(EISDIR));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"run.gif"});
    EXPECT_EQ(names_in(dir / "run.gif"), std::vector<std::string>{"mine"});

    // A device whose writes fail when the buffer is flushed.
    OutputFile full;
    ASSERT_FALSE(full.create("/dev/full"));
    EXPECT_TRUE(full.straight());
    ASSERT_GE(std::fputs("more than fits", full.stream()), 0);  // kept in the buffer
    const Error flush_error = full.commit();
    ASSERT_TRUE(flush_error);
    EXPECT_EQ(flush_error.message(), std::string("cannot write '/dev/full': ") + std::strerror(ENOSPC));
}

// The disk is full for a moment: a write fails and its bytes are dropped,
// then room comes back before the file is completed, so that the flush has
// nothing left to write and succeeds. The file lost those bytes: completing
// it fails with the write's reason, and the name keeps what it held.
TEST_F(OutputFileTest, AWriteThatFailedFailsTheFileThoughTheFlushAfterItSucceeds) {
    const auto disk = small_disk("disk", "64k");
    ASSERT_TRUE(disk) << no_small_disk;
    const std::string name = (*disk / "run.gif").string();
    std::ofstream(name) << "the older file";
    OutputFile file;
    ASSERT_FALSE(file.create(name));
    {
        std::ofstream filler(*disk / "filler", std::ios::binary);
        filler << std::string(128 * 1024, 'x');  // more than fits
    }
    const std::string bytes(3 * BUFSIZ, 'y');  // more than the stream keeps back
    ASSERT_LT(std::fwrite(bytes.data(), 1, bytes.size(), file.stream()), bytes.size()) << "the disk took it all";
    fs::remove(*disk / "filler");
    ASSERT_EQ(std::fflush(file.stream()), 0) << "the flush tried the lost bytes again";

    const Error error = file.commit();
    ASSERT_TRUE(error) << "a file that lost bytes was put in place";
    EXPECT_EQ(error.message(), "cannot write '" + name + "': " + std::strerror(ENOSPC));
    EXPECT_EQ(read_file(name), "the older file");
    EXPECT_EQ(names_in(*disk), std::vector<std::string>{"run.gif"});
    EXPECT_EQ(file.stream(), nullptr);
}

TEST_F(OutputFileTest, WhatCannotBeWrittenSaysWhyAndWhatIsNoFileIsWrittenStraight) {
    fs::create_directory(dir / "folder");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    fs::create_symlink("folder", dir / "to-folder");
    struct Case {
        std::string path;
        std::string error;  // "" when it opens
        bool straight;
    };
    const Case cases[] = {
        {path("folder"), "it is a folder", false},
        {path("to-folder"), "it is a folder", false},
        {path("loop-a"), std::strerror(ELOOP), false},
        {path("missing/run.gif"), std::strerror(ENOENT), false},
        {"/dev/null", "", true},
        {"-", "", true},
    };
    for (const Case& c : cases) {
        OutputFile file;
        const Error error = file.create(c.path);
        if (c.error.empty()) {
            EXPECT_FALSE(error) << c.path << ": " << error.message();
            EXPECT_EQ(file.straight(), c.straight) << c.path;
            if (c.path == "-") {
                EXPECT_EQ(file.stream(), stdout);
            }
            EXPECT_FALSE(file.commit()) << c.path;
        } else {
            ASSERT_TRUE(error) << c.path;
            EXPECT_EQ(error.message(), "cannot write '" + c.path + "': " + c.error);
            EXPECT_EQ(file.stream(), nullptr) << c.path;
        }
    }
    // Nothing was made anywhere, and the links are as they were.
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"folder", "loop-a", "loop-b", "to-folder"}));
    EXPECT_TRUE(names_in(dir / "folder").empty());
}

// --- Screenshot names -------------------------------------------------------------------

TEST_F(OutputFileTest, AScreenshotTakesTheFirstFreeNameAndClaimsIt) {
    std::ofstream(dir / "kalvorin-0001.png") << "an earlier screenshot";
    fs::create_directory(dir / "kalvorin-0002.png");
    // A link that leads nowhere takes its name too: nothing is written through it.
    fs::create_symlink("elsewhere.png", dir / "kalvorin-0003.png");
    std::ofstream(dir / "kalvorin-0005.png") << "a later one";

    const std::string folder = dir.string();
    const char* const expected[] = {"kalvorin-0004.png", "kalvorin-0006.png", "kalvorin-0007.png"};
    for (const char* name : expected) {
        const Result<std::string> claimed = claim_screenshot_name(folder);
        ASSERT_TRUE(claimed) << claimed.error().message();
        EXPECT_EQ(*claimed, (dir / name).string());
        // Claimed: the name is taken (empty) before anything is written.
        EXPECT_TRUE(fs::is_regular_file(dir / name)) << name;
        EXPECT_EQ(fs::file_size(dir / name), 0u) << name;
    }
    EXPECT_EQ(read_file(dir / "kalvorin-0001.png"), "an earlier screenshot");
    EXPECT_EQ(read_file(dir / "kalvorin-0005.png"), "a later one");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.png"));
}

TEST_F(OutputFileTest, AScreenshotNameIsTheFilesAloneInTheCurrentFolder) {
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    std::ofstream("kalvorin-0001.png") << "taken";
    const Result<std::string> claimed = claim_screenshot_name();
    fs::current_path(before);
    ASSERT_TRUE(claimed) << claimed.error().message();
    EXPECT_EQ(*claimed, "kalvorin-0002.png");
    EXPECT_TRUE(fs::exists(dir / "kalvorin-0002.png"));
}

TEST_F(OutputFileTest, AScreenshotWhereNoneCanBeWrittenSaysWhy) {
    const std::string folder = (dir / "missing").string();
    const Result<std::string> claimed = claim_screenshot_name(folder);
    ASSERT_FALSE(claimed);
    EXPECT_EQ(claimed.error().message(),
              "cannot write '" + folder + "/kalvorin-0001.png': " + std::string(std::strerror(ENOENT)));
    EXPECT_TRUE(names_in(dir).empty());
}

}  // namespace
}  // namespace kalvorin::testing
