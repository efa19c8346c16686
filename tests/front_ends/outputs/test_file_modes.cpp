// The files a run writes get the mode any new file gets: read and write for
// everyone, less what the umask takes away (0644 under the usual 022), though
// each is first written under a private temporary name; a file it replaces
// keeps its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

class FileModes : public WorkFolderTest {
protected:
    // The permission bits of a path.
    static unsigned mode_of(const std::filesystem::path& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777u;
    }
};

TEST_F(FileModes, OutputsGetTheModeTheUmaskLeaves) {
    const struct {
        const char* umask;
        unsigned file, folder;
    } cases[] = {{"022", 0644, 0755}, {"027", 0640, 0750}, {"002", 0664, 0775}};
    for (const auto& c : cases) {
        const std::filesystem::path out = dir / c.umask;
        std::filesystem::create_directory(out);
        const std::string command = std::string("umask ") + c.umask + " && '" + KALVORIN_BINARY +
                                    "' --headless --keys '0:Enter 2:Space 4:Space' --dump-frames '" +
                                    (out / "frames").string() + "' --dump-text '" + (out / "text.txt").string() +
                                    "' --record '" + (out / "run.gif").string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        SCOPED_TRACE(std::string("umask ") + c.umask);
        EXPECT_EQ(mode_of(out / "frames" / "frame-00000.png"), c.file);
        EXPECT_EQ(mode_of(out / "frames" / "frame-00003.png"), c.file);
        EXPECT_EQ(mode_of(out / "run.gif"), c.file);
        EXPECT_EQ(mode_of(out / "text.txt"), c.file);
        EXPECT_EQ(mode_of(out / "frames"), c.folder);
    }
}

TEST_F(FileModes, AReplacedFileKeepsItsPermissions) {
    // A file that is there already is replaced, and the new one has the old
    // one's permissions: a read-only file stays read-only (0444), a private
    // one private. (Set-user-ID and the like are not carried over.)
    for (const unsigned mode : {0444u, 0600u, 0640u, 0755u, 04755u}) {
        const std::filesystem::path out = dir / std::to_string(mode);
        std::filesystem::create_directory(out);
        for (const char* name : {"run.gif", "run.mp4", "text.txt"}) {
            std::ofstream(out / name) << "old";
            ASSERT_EQ(::chmod((out / name).c_str(), mode), 0);
        }
        const std::string run = std::string("umask 022 && '") + KALVORIN_BINARY +
                                "' --headless --keys '0:Enter 2:Space 4:Space' --dump-text '" +
                                (out / "text.txt").string() + "' --record '";
        for (const char* record : {"run.gif", "run.mp4"}) {
            const std::string command = run + (out / record).string() + "'";
            const int status = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        }
        SCOPED_TRACE("mode " + std::to_string(mode));
        for (const char* name : {"run.gif", "run.mp4", "text.txt"}) {
            EXPECT_EQ(mode_of(out / name), mode & 0777u) << name;
            EXPECT_NE(read_file(out / name), "old") << name << " was not replaced";
        }
        EXPECT_EQ(read_file(out / "run.gif").substr(0, 6), "GIF89a");
        EXPECT_EQ(read_file(out / "run.mp4").substr(4, 4), "ftyp");
    }
}

}  // namespace
}  // namespace kalvorin::testing
