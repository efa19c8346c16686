// Tests that need a small file system of their own (a disk that fills up, a
// read-only one): tmpfs mounts under the test's work folder, taken down
// after it. Mounting needs root, as make check runs; a mount that fails is
// a failure of the test, never a reason to skip it.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/work_folder.h"

namespace kalvorin::testing {

// What a test says when its disk cannot be mounted.
inline constexpr const char* no_small_disk = "cannot mount a small file system here (make check runs as root)";

class SmallDiskTest : public WorkFolderTest {
protected:
    void TearDown() override {
        for (const std::filesystem::path& at : mounts_) umount2(at.c_str(), MNT_DETACH);
        WorkFolderTest::TearDown();
    }

    // A file system of its own at dir/name, `size` big ("64k"); none where
    // it cannot be mounted (the test then fails: ASSERT_TRUE(disk) << no_small_disk).
    std::optional<std::filesystem::path> small_disk(const std::string& name, const std::string& size) {
        const std::filesystem::path at = dir / name;
        std::filesystem::create_directory(at);
        if (mount("kalvorin-test", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, ("size=" + size).c_str()) != 0)
            return std::nullopt;
        mounts_.push_back(at);
        return at;
    }

private:
    std::vector<std::filesystem::path> mounts_;
};

}  // namespace kalvorin::testing
