// The guided lesson: each chapter written headless (its view, its text, the
// settings it opens with), its refusals, Tab and Shift+Tab in the player, and
// docs/lesson.md, whose texts must be the program's and whose pictures are
// the views docs/lesson/make-pictures.sh makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "front_ends/study/lesson.h"
#include "front_ends/study/study_player.h"
#include "study_support.h"
#include "support/rgb_png.h"
#include "support/work_folder.h"

namespace fs = std::filesystem;

namespace kalvorin::testing {
namespace {

const fs::path docs = fs::path(KALVORIN_SOURCE_DIR) / "docs";

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

// What each chapter must show, as the lesson's plan has it (the frame it
// speaks of, the panels of the overlays it opens with, a line of the view's
// text that says the setting is made), written here apart from the table.
struct ChapterShows {
    const char* header;               // the view's header panel's title starts so
    std::vector<const char*> panels;  // lines the view's text holds
};
const ChapterShows chapter_shows[lesson_chapter_count] = {
    {"frame 100: solid part", {"faces: the fill's outlines", "corners: rotated x y z"}},
    {"frame 100: solid part", {"numbers: trig_table (x16384)", "corner 1 (the diamond): x -50 y -50 z -50"}},
    {"frame 100: solid part", {"corners: rotated x y z", "7: x   24 y   -4 z  -84  col 201 row  93"}},
    {"frame 122: solid part", {"turn: n = (x2-x1)*(y1-y3)", "EDGE-ON"}},
    {"frame 100: solid part", {"painter's order, farthest first", "replay step 7 of 0-30", "> 7 places 4,5"}},
    {"frame 100: solid part", {"experiment no-sort,no-cull: the changed frame", " pixels differ"}},
    {"frame 100: solid part", {"replay step 29 of 0-30", "pixel 160,100"}},
    {"frame 500: glenz part", {"palette: the 256 DAC colours", "pixel 140,150", "colour 30"}},
};

class Lesson : public WorkFolderTest {};

TEST_F(Lesson, EveryChapterIsWrittenHeadlessWithItsTextAndTheSettingsItOpensWith) {
    const Timeline& timeline = timeline_of(default_key_script);
    ASSERT_GE(lesson_chapter_count, 6);
    for (int k = 1; k <= lesson_chapter_count; ++k) {
        const fs::path png = dir / ("chapter-" + std::to_string(k) + ".png");
        const fs::path text = dir / ("chapter-" + std::to_string(k) + ".txt");
        std::string err;
        ASSERT_EQ(run_kalvorin("--headless --lesson --chapter " + std::to_string(k) + " --view-size 960x720 --view '" +
                                   png.string() + "' --view-text '" + text.string() + "'",
                               &err),
                  0)
            << err;
        test::RgbImage view;
        ASSERT_TRUE(test::read_rgb_png(png.string(), view, "Lesson"));
        EXPECT_EQ(view.width, 960);
        EXPECT_EQ(view.height, 720);
        // The text: the chapter's heading and text first, then the study view's.
        const std::string written = read_file(text);
        const std::vector<std::string> chapter = lesson_chapter_text(timeline, k);
        const std::string expected = "chapter " + std::to_string(k) + " of " + std::to_string(lesson_chapter_count) +
                                     ": " + lesson_chapter(k).title + "\n" + joined(chapter) + "\n" +
                                     chapter_shows[k - 1].header;
        EXPECT_EQ(written.substr(0, expected.size()), expected) << "chapter " << k;
        for (const char* line : chapter_shows[k - 1].panels)
            EXPECT_NE(written.find(line), std::string::npos) << "chapter " << k << " should say " << line;
        for (const std::string& line : chapter)
            EXPECT_LE(line.size(), lesson_line_width) << "chapter " << k << ": " << line;
    }
}

TEST(LessonFigures, TheExperimentsChapterQuotesThePartsFiguresAsMeasured) {
    const Timeline& timeline = timeline_of(default_key_script);
    const std::string text = joined(lesson_chapter_text(timeline, 6));
    // docs/study.md's figures (checked against the measured ones there).
    EXPECT_NE(text.find("no-sort: 152 of 360 frames differ\n  by 2 to 241 pixels, 0 by more than 1000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("no-cull: 42 of 360 frames differ\n  by 1 to 113 pixels, 0 by more than 1000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("no-sort,no-cull: 326 of 360 frames differ\n  by 1 to 18225 pixels, 311 by more than 1000\n"),
              std::string::npos)
        << text;
    // Measured on the run shown: a run whose solid part is 100 frames long.
    const std::string shorter = joined(lesson_chapter_text(timeline_of("0:Enter 100:Space 200:Space"), 6));
    EXPECT_NE(shorter.find("no-sort: "), std::string::npos);
    EXPECT_NE(shorter.find(" of 100 frames differ"), std::string::npos) << shorter;
}

TEST_F(Lesson, ARefusedLessonIsOneLineExitCode2AndWritesNothing) {
    const std::string view = (dir / "v.png").string();
    struct Refused {
        std::string arguments;
        std::string says;
    };
    const Refused refused[] = {
        {"--lesson --chapter 0", "--chapter takes a chapter number from 1 to 8, not '0'"},
        {"--lesson --chapter 9", "--chapter takes a chapter number from 1 to 8, not '9'"},
        {"--lesson --chapter two", "--chapter takes a chapter number from 1 to 8, not 'two'"},
        {"--lesson --chapter", "--chapter needs a chapter number"},
        {"--chapter 2", "--chapter has no meaning without --lesson"},
        {"--study --chapter 2", "--chapter has no meaning without --lesson"},
        {"--lesson --study", "--study has no meaning with --lesson"},
        {"--study --lesson", "--study has no meaning with --lesson"},
        {"--lesson --frame 3", "--frame has no meaning with --lesson"},
        {"--lesson --overlay faces", "--overlay has no meaning with --lesson"},
        {"--lesson --pixel 1,1", "--pixel has no meaning with --lesson"},
        {"--lesson --step 2", "--step has no meaning with --lesson"},
        {"--lesson --experiment no-cull", "--experiment has no meaning with --lesson"},
        {"--lesson --chapter 2 --chapter 3", "--chapter is given twice: give it once"},
        {"--lesson --stats", "--stats has no meaning with --headless --lesson"},
        // The run has no frame 500: the chapter cannot open.
        {"--lesson --chapter 8 --keys '0:Enter 100:Space 200:Space'",
         "--chapter 8 opens at frame 500: the run's frames are 0-199"},
    };
    std::string err;
    EXPECT_EQ(run_kalvorin("--headless --lesson", &err), 2);
    EXPECT_EQ(err,
              "kalvorin: --lesson writes a view with --headless: give --view FILE.png or --view-text FILE\n"
              "see 'kalvorin --help'\n");
    for (const Refused& r : refused) {
        EXPECT_EQ(
            run_kalvorin(r.arguments.ends_with("--chapter") ? "--headless --view '" + view + "' " + r.arguments
                                                            : "--headless " + r.arguments + " --view '" + view + "'",
                         &err),
            2)
            << r.arguments;
        EXPECT_EQ(err, "kalvorin: " + r.says + "\nsee 'kalvorin --help'\n") << r.arguments;
        EXPECT_FALSE(fs::exists(view)) << r.arguments;
    }
}

TEST(LessonPlayer, TabAndShiftTabGoToTheChaptersSetUpAgainAndEveryStudyKeyStillWorks) {
    const Timeline& timeline = timeline_of(default_key_script);
    StudyPlayer player(timeline);
    // Outside the lesson Tab is nothing (the first command of all only
    // takes the first-open hint away).
    player.apply(*study_command_named("Tab"));
    const std::uint64_t before = player.changes();
    player.apply(*study_command_named("Tab"));
    EXPECT_EQ(player.changes(), before);
    EXPECT_FALSE(player.chapter().has_value());

    StudyOptions lesson;
    lesson.study = lesson.lesson = true;
    lesson.chapter = 4;
    ASSERT_EQ(player.start(lesson), "");
    EXPECT_EQ(player.chapter(), 4);
    EXPECT_EQ(player.position(), 122);
    EXPECT_EQ(player.settings().overlays, overlay_turn);
    EXPECT_EQ(player.status_line().rfind("chapter 4 of 8: the back-face test  solid  frame 122 ", 0), 0u)
        << player.status_line();

    // Tab: chapter 5, as it opens (frame 100, order and sort at step 7).
    player.apply(*study_command_named("Tab"));
    EXPECT_EQ(player.chapter(), 5);
    EXPECT_EQ(player.position(), 100);
    EXPECT_EQ(player.settings().overlays, overlay_order | overlay_sort);
    EXPECT_EQ(player.settings().step, 7);
    EXPECT_EQ(player.view_text().rfind("chapter 5 of 8: the painter's sort, replayed\n", 0), 0u);
    // The view is live: a frame on, an overlay on, the replay stepped back.
    for (const char* key : {"Right", "F", "["}) player.apply(*study_command_named(key));
    EXPECT_EQ(player.chapter(), 5);
    EXPECT_EQ(player.position(), 101);
    EXPECT_EQ(player.settings().overlays, overlay_order | overlay_sort | overlay_faces);
    EXPECT_NE(player.view_text().find("frame 101: solid part"), std::string::npos);

    // Tab then Shift+Tab: chapter 5 again, set up again as it opens.
    player.apply(*study_command_named("Tab"));
    EXPECT_EQ(player.chapter(), 6);
    EXPECT_EQ(player.settings().experiments, experiment_no_sort | experiment_no_cull);
    player.apply(*study_command_named("W"));
    player.apply(*study_command_named("Shift+Tab"));
    EXPECT_EQ(player.chapter(), 5);
    EXPECT_EQ(player.position(), 100);
    EXPECT_EQ(player.settings().overlays, overlay_order | overlay_sort);
    EXPECT_EQ(player.settings().step, 7);
    EXPECT_EQ(player.settings().experiments, 0u);
    EXPECT_FALSE(player.settings().program_frame);

    // A chapter with its pixel and one without: the pixel is the chapter's.
    for (int k = 6; k <= 8; ++k) player.apply(*study_command_named("Tab"));
    EXPECT_EQ(player.chapter(), 8);
    EXPECT_EQ(player.settings().pixel.x, 140);
    EXPECT_EQ(player.settings().pixel.y, 150);
    const std::uint64_t at_last = player.changes();
    player.apply(*study_command_named("Tab"));  // no chapter after the last
    EXPECT_EQ(player.chapter(), 8);
    EXPECT_EQ(player.changes(), at_last);
    for (int k = 8; k > 1; --k) player.apply(*study_command_named("Shift+Tab"));
    EXPECT_EQ(player.chapter(), 1);
    EXPECT_EQ(player.settings().pixel.x, 160);
    EXPECT_EQ(player.settings().pixel.y, 100);
    player.apply(*study_command_named("Shift+Tab"));  // none before the first
    EXPECT_EQ(player.chapter(), 1);
    // At the title too the chapter's text leads the view's.
    player.apply(*study_command_named("Home"));
    EXPECT_EQ(player.position(), title_position);
    EXPECT_EQ(player.view_text().rfind("chapter 1 of 8: the cube's corners and faces\nThe cube has 8 corners", 0), 0u);

    // Playing stops where Tab sets a chapter up.
    player.apply(*study_command_named("Space"));
    ASSERT_TRUE(player.playing());
    player.apply(*study_command_named("Tab"));
    EXPECT_FALSE(player.playing());
    EXPECT_EQ(player.position(), 100);
}

TEST(LessonPlayer, TabOntoAChapterTheRunHasNoFrameForShowsItsNearest) {
    const Timeline& timeline = timeline_of("0:Enter 100:Space 200:Space");
    StudyPlayer player(timeline);
    StudyOptions lesson;
    lesson.study = lesson.lesson = true;
    lesson.chapter = 7;
    ASSERT_EQ(player.start(lesson), "");
    player.apply(*study_command_named("Tab"));
    EXPECT_EQ(player.chapter(), 8);
    EXPECT_EQ(player.position(), timeline.frame_count() - 1);
}

class LessonDocs : public WorkFolderTest {};

std::vector<std::string> pictures_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const std::string& name : names_in(folder))
        if (fs::path(name).extension() == ".png") names.push_back(name);
    return names;
}

TEST_F(LessonDocs, ThePicturesAreTheChaptersViewsTheScriptMakes) {
    const std::string command = "bash '" + (docs / "lesson" / "make-pictures.sh").string() + "' '" + KALVORIN_BINARY +
                                "' '" + dir.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::string> made = pictures_in(dir);
    ASSERT_EQ(made, pictures_in(docs / "lesson"));
    ASSERT_EQ(made.size(), static_cast<std::size_t>(lesson_chapter_count));
    for (const std::string& name : made) {
        test::RgbImage fresh, committed;
        ASSERT_TRUE(test::read_rgb_png((dir / name).string(), fresh, "LessonDocs"));
        ASSERT_TRUE(test::read_rgb_png((docs / "lesson" / name).string(), committed, "LessonDocs"));
        EXPECT_EQ(fresh.width, committed.width) << name;
        EXPECT_EQ(fresh.height, committed.height) << name;
        EXPECT_TRUE(fresh.rgb == committed.rgb) << name
                                                << " differs from the committed one: make it again with "
                                                   "docs/lesson/make-pictures.sh and look at it";
    }
}

TEST(LessonDocsText, EachChapterIsTheProgramsWithItsPictureAndItsAddress) {
    const Timeline& timeline = timeline_of(default_key_script);
    const std::string page = read_file(docs / "lesson.md");
    std::size_t headings = 0;
    for (std::size_t at = page.find("\n## Chapter "); at != std::string::npos; at = page.find("\n## Chapter ", at + 1))
        ++headings;
    EXPECT_EQ(headings, static_cast<std::size_t>(lesson_chapter_count));
    std::size_t from = 0;
    for (int k = 1; k <= lesson_chapter_count; ++k) {
        const std::string n = std::to_string(k);
        // In order: the heading, the address, the text, the picture.
        const std::string parts[] = {
            "\n## Chapter " + n + ": " + lesson_chapter(k).title + "\n",
            "`index.html#lesson&chapter=" + n + "`",
            "\n```text\n" + joined(lesson_chapter_text(timeline, k)) + "```\n",
            "](lesson/chapter-" + n + ".png)",
        };
        for (const std::string& part : parts) {
            const std::size_t at = page.find(part, from);
            ASSERT_NE(at, std::string::npos) << "docs/lesson.md should say, in chapter " << k << ":\n" << part;
            from = at + part.size();
        }
    }
}

}  // namespace
}  // namespace kalvorin::testing
