// docs/study.md: its pictures are the views docs/study/make-views.sh makes
// (a deterministic run: the same pixels on every machine), and its key list
// is the one the front ends share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_ends/command_line/study_keys.h"
#include "support/rgb_png.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

// Built from the source folder given at compile time, so the test finds the pages whatever folder
// it is run from.
const fs::path docs = fs::path(KALVORIN_SOURCE_DIR) / "docs";

// Keeps only the PNGs, since docs/study also holds the script itself. The order of names_in is
// kept, and the comparison of the two folders relies on it.
std::vector<std::string> pictures_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : names_in(folder))
        if (fs::path(name).extension() == ".png") names.push_back(name);
    return names;
}

class StudyDocs : public WorkFolderTest {};

TEST_F(StudyDocs, ThePicturesAreTheViewsTheScriptMakes) {
    const std::string command =
        "bash '" + (docs / "study" / "make-views.sh").string() + "' '" + KALVORIN_BINARY + "' '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> made = pictures_in(dir);
    // Equal lists catch both a picture the script makes that is not committed and a committed one
    // it no longer makes.
    ASSERT_EQ(made, pictures_in(docs / "study"));
    // Two empty lists would be equal and the loop would check nothing.
    ASSERT_FALSE(made.empty());
    const std::string page = read_file(docs / "study.md");
    for (const std::string& name : made) {
        test::RgbImage fresh, committed;
        ASSERT_TRUE(test::read_rgb_png((dir / name).string(), fresh, "StudyDocs"));
        ASSERT_TRUE(test::read_rgb_png((docs / "study" / name).string(), committed, "StudyDocs"));
        EXPECT_EQ(fresh.width, committed.width) << name;
        EXPECT_EQ(fresh.height, committed.height) << name;
        // Pixels are compared, not file bytes, so a PNG compressed differently still passes.
        EXPECT_TRUE(fresh.rgb == committed.rgb) << name
                                                << " differs from the committed one: make it again with "
                                                   "docs/study/make-views.sh and look at it";
        // Each picture is shown on the page.
        EXPECT_NE(page.find("(study/" + name + ")"), std::string::npos) << name;
    }
}

// A view's text the page quotes ("$ kalvorin ... --view-text -", its lines
// up to "...") is the start of what that command writes.
TEST_F(StudyDocs, TheQuotedViewTextIsWhatTheCommandWrites) {
    const std::string page = read_file(docs / "study.md");
    const std::string prompt = "\n$ kalvorin ";
    const std::size_t at = page.find(prompt);
    ASSERT_NE(at, std::string::npos);
    const std::size_t end_of_command = page.find('\n', at + 1);
    const std::string arguments = page.substr(at + prompt.size(), end_of_command - at - prompt.size());
    ASSERT_EQ(arguments.rfind("--headless --study ", 0), 0u) << arguments;
    const std::size_t cut = page.find("\n...\n", end_of_command);
    ASSERT_NE(cut, std::string::npos);
    const std::string quoted = page.substr(end_of_command + 1, cut + 1 - (end_of_command + 1));
    ASSERT_GT(quoted.size(), 40u);
    const std::string out = (dir / "out.txt").string();
    const std::string command = "'" + std::string(KALVORIN_BINARY) + "' " + arguments + " >'" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string written = read_file(out);
    EXPECT_EQ(written.substr(0, quoted.size()), quoted) << written;
}

TEST_F(StudyDocs, ThePagesKeyListIsTheFrontEndsOne) {
    // The list is searched for as one string, so the page must hold it word for word, line breaks
    // and spacing included.
    EXPECT_NE(read_file(docs / "study.md").find(front_ends::study_key_list), std::string::npos);
}

}  // namespace
}  // namespace kalvorin::testing
