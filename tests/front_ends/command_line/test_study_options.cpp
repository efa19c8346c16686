// The study mode's command line: what each option sets, the values it
// refuses and the options it cannot be given with; and its keys, the same
// list in the table, the text `?` shows and --help.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "front_ends/command_line/options.h"
#include "front_ends/command_line/study_keys.h"
#include "support/error_line.h"

namespace kalvorin::front_ends {
namespace {

using testing::error_line;

std::string error_of(std::vector<std::string> arguments) { return error_line(parse_options(arguments)); }

StudyOptions study_of(std::vector<std::string> arguments) {
    const Result<Options> parsed = parse_options(arguments);
    EXPECT_EQ(error_line(parsed), "") << arguments.back();
    return parsed ? parsed->study : StudyOptions{};
}

TEST(StudyOptions, EachOptionSetsWhatItNames) {
    const StudyOptions none = study_of({"--headless", "--study"});
    EXPECT_TRUE(none.study);
    EXPECT_EQ(none.frame, 0);
    EXPECT_EQ(none.overlays, 0u);
    EXPECT_EQ(none.view_width, 1280);
    EXPECT_EQ(none.view_height, 960);
    EXPECT_FALSE(none.pixel.has_value());
    EXPECT_FALSE(none.step.has_value());

    const StudyOptions all = study_of({"--headless", "--study", "--frame", "719", "--overlay", "faces,order", "--view",
                                       "v.png", "--view-size", "640x480", "--pixel", "319,199", "--step", "0"});
    EXPECT_EQ(all.frame, 719);
    EXPECT_EQ(all.view, "v.png");
    EXPECT_EQ(all.view_width, 640);
    EXPECT_EQ(all.view_height, 480);
    ASSERT_TRUE(all.pixel.has_value());
    EXPECT_EQ(all.pixel->x, 319);
    EXPECT_EQ(all.pixel->y, 199);
    EXPECT_EQ(all.step, 0);
    // --pixel and --step turn their overlays on.
    EXPECT_EQ(all.overlays, overlay_faces | overlay_order | overlay_pixel | overlay_sort);

    EXPECT_EQ(study_of({"--headless", "--study", "--frame=title"}).frame, study_title);
    EXPECT_EQ(study_of({"--headless", "--study", "--overlay", "all"}).overlays, every_overlay);
    EXPECT_EQ(study_of({"--headless", "--study", "--overlay", "none"}).overlays, 0u);
    EXPECT_EQ(study_of({"--headless", "--study", "--overlay", "numbers,palette,corners"}).overlays,
              overlay_numbers | overlay_palette | overlay_corners);
    EXPECT_EQ(study_of({"--headless", "--study", "--view", "-"}).view, "-");
    EXPECT_EQ(study_of({"--headless", "--study", "--view", "V.PNG"}).view, "V.PNG");
    EXPECT_FALSE(none.program_frame);
    const StudyOptions program = study_of({"--headless", "--study", "--program-frame", "--experiment", "no-cull"});
    EXPECT_TRUE(program.program_frame);
    EXPECT_EQ(program.experiments, experiment_no_cull);
}

TEST(StudyOptions, BadValuesAreRefusedInOneLine) {
    struct Case {
        std::vector<std::string> arguments;
        const char* error;
    };
    const Case cases[] = {
        {{"--frame", "-1"}, "--frame takes a frame number (from 0) or 'title', not '-1'"},
        {{"--frame", "12a"}, "--frame takes a frame number (from 0) or 'title', not '12a'"},
        {{"--frame"}, "--frame needs a frame number or 'title'"},
        {{"--overlay", "faces,bogus"},
         "--overlay takes faces, order, corners, sort, palette, pixel, numbers, turn, side, curves, coverage, all or "
         "none, separated "
         "by "
         "commas, not "
         "'faces,bogus'"},
        {{"--overlay", ""},
         "--overlay takes faces, order, corners, sort, palette, pixel, numbers, turn, side, curves, coverage, all or "
         "none, separated "
         "by "
         "commas, not "
         "''"},
        {{"--view", "v.jpg"}, "--view writes a PNG: 'v.jpg' names another format (give it a .png name)"},
        {{"--view", ""}, "--view needs a file"},
        {{"--view-size", "319x240"}, "--view-size takes WIDTHxHEIGHT, from 320x240 to 4096x4096, not '319x240'"},
        {{"--view-size", "4097x240"}, "--view-size takes WIDTHxHEIGHT, from 320x240 to 4096x4096, not '4097x240'"},
        {{"--view-size", "1280"}, "--view-size takes WIDTHxHEIGHT, from 320x240 to 4096x4096, not '1280'"},
        {{"--view-size", "1280x"}, "--view-size takes WIDTHxHEIGHT, from 320x240 to 4096x4096, not '1280x'"},
        {{"--pixel", "320,0"}, "--pixel takes X,Y within the 320x200 frame (0-319, 0-199), not '320,0'"},
        {{"--pixel", "0,200"}, "--pixel takes X,Y within the 320x200 frame (0-319, 0-199), not '0,200'"},
        {{"--pixel", "5"}, "--pixel takes X,Y within the 320x200 frame (0-319, 0-199), not '5'"},
        {{"--step", "x"}, "--step takes a step number from 0 to 9999, not 'x'"},
        {{"--step", "10000"}, "--step takes a step number from 0 to 9999, not '10000'"},
        {{"--stats"}, "--stats has no meaning with --headless --study"},
        {{"--program-frame"},
         "--program-frame shows the program's own frame in place of an experiment's: give it with --experiment"},
        {{"--program-frame=yes", "--experiment", "no-cull"}, "--program-frame takes no value, not 'yes'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--headless", "--study"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(error_of(arguments), c.error) << c.arguments[0];
    }
}

TEST(StudyOptions, ItsOptionsNeedStudyAndAViewsFileTheHeadlessFrontEnd) {
    for (const std::vector<std::string>& option : std::vector<std::vector<std::string>>{{"--frame", "0"},
                                                                                        {"--overlay", "faces"},
                                                                                        {"--view", "v.png"},
                                                                                        {"--view-size", "640x480"},
                                                                                        {"--pixel", "1,1"},
                                                                                        {"--step", "0"},
                                                                                        {"--program-frame"}}) {
        std::vector<std::string> arguments = {"--headless"};
        arguments.insert(arguments.end(), option.begin(), option.end());
        EXPECT_EQ(error_of(arguments), option[0] + " has no meaning without --study");
    }
    // The window and the terminal show the study mode; a view's file is --headless's.
    EXPECT_EQ(error_of({"--study", "--frame", "3", "--stats"}), "");
    EXPECT_EQ(error_of({"--terminal", "--study", "--overlay", "all"}), "");
    EXPECT_EQ(error_of({"--study", "--view", "v.png"}), "--view has no meaning with the window");
    EXPECT_EQ(error_of({"--terminal", "--study", "--view-size", "640x480"}),
              "--view-size has no meaning with --terminal");
}

TEST(StudyOptions, ThePagesStudyAddressIsReadAsTheCommandLinesStudyOptions) {
    // index.html#study&frame=412&overlay=faces,order&step=3&pixel=10,20
    // (docs/study.md): what follows "#study&".
    const Result<StudyOptions> all = parse_page_study_settings("frame=412&overlay=faces,order&step=3&&pixel=10,20&");
    ASSERT_EQ(error_line(all), "");
    EXPECT_EQ(all->frame, 412);
    EXPECT_EQ(all->step, 3);
    ASSERT_TRUE(all->pixel.has_value());
    EXPECT_EQ(all->pixel->x, 10);
    EXPECT_EQ(all->pixel->y, 20);
    EXPECT_EQ(all->overlays, overlay_faces | overlay_order | overlay_sort | overlay_pixel);
    EXPECT_EQ(parse_page_study_settings("frame=title")->frame, study_title);
    EXPECT_EQ(error_line(parse_page_study_settings("")), "");
    EXPECT_EQ(all->experiments, 0u);
    EXPECT_EQ(parse_page_study_settings("frame=9&experiment=no-cull,no-sort")->experiments,
              experiment_no_sort | experiment_no_cull);
    EXPECT_FALSE(all->program_frame);
    EXPECT_TRUE(parse_page_study_settings("frame=9&program-frame&experiment=no-cull")->program_frame);

    // The page's study has no file to write and no run of its own to choose:
    // only the settings of what it shows.
    const std::string known = " is no study setting (frame, overlay, pixel, step, experiment, program-frame)";
    struct Case {
        const char* text;
        std::string error;
    };
    const Case cases[] = {
        {"run=now", "'run'" + known},
        {"view=v.png", "'view'" + known},
        {"view-size=640x480", "'view-size'" + known},
        {"heap=1000", "'heap'" + known},
        {"study", "'study'" + known},
        {"frame=3&frame=4", "frame is given twice"},
        {"frame", "--frame needs a frame number or 'title'"},
        // A value is refused as the command line refuses it.
        {"step=10000", error_of({"--headless", "--study", "--step=10000"})},
        {"pixel=320,0", error_of({"--headless", "--study", "--pixel=320,0"})},
        {"overlay=faces,", error_of({"--headless", "--study", "--overlay=faces,"})},
        {"frame=18446744073709551617", error_of({"--headless", "--study", "--frame=18446744073709551617"})},
        {"experiment=no-sort,nearest-first", error_of({"--headless", "--study", "--experiment=no-sort,nearest-first"})},
        {"experiment=shadows", error_of({"--headless", "--study", "--experiment=shadows"})},
        {"experiment=", error_of({"--headless", "--study", "--experiment="})},
        {"frame=9&program-frame", error_of({"--headless", "--study", "--program-frame"})},
        {"experiment=no-cull&program-frame=1",
         error_of({"--headless", "--study", "--experiment=no-cull", "--program-frame=1"})},
        {"program-frame&program-frame&experiment=no-sort", "program-frame is given twice"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.error, "") << c.text;
        EXPECT_EQ(error_line(parse_page_study_settings(c.text)), c.error) << c.text;
    }
}

TEST(LessonOptions, TheLessonAndItsChapterAreReadOnTheCommandLineAndInThePagesLessonAddress) {
    const StudyOptions first = study_of({"--lesson"});
    EXPECT_TRUE(first.study);
    EXPECT_TRUE(first.lesson);
    EXPECT_EQ(first.chapter, 1);
    EXPECT_EQ(study_of({"--terminal", "--lesson", "--chapter", "8"}).chapter, 8);
    EXPECT_EQ(study_of({"--headless", "--chapter=3", "--lesson", "--view", "v.png"}).chapter, 3);
    EXPECT_FALSE(study_of({"--study"}).lesson);

    // index.html#lesson&chapter=3 (docs/lesson.md): what follows "#lesson&".
    const Result<StudyOptions> third = parse_page_lesson_settings("chapter=3&");
    ASSERT_EQ(error_line(third), "");
    EXPECT_TRUE(third->lesson);
    EXPECT_EQ(third->chapter, 3);
    EXPECT_EQ(parse_page_lesson_settings("")->chapter, 1);
    struct Case {
        const char* text;
        bool lesson;  // the lesson's address, or the study's
        std::string error;
    };
    const std::string lesson_known = " is no lesson setting (chapter)";
    const Case cases[] = {
        {"frame=3", true, "'frame'" + lesson_known},
        {"overlay=faces", true, "'overlay'" + lesson_known},
        {"study", true, "'study'" + lesson_known},
        {"lesson", true, "'lesson'" + lesson_known},
        {"chapter=2&chapter=3", true, "chapter is given twice"},
        {"chapter=9", true, error_of({"--lesson", "--chapter=9"})},
        {"chapter=0", true, error_of({"--lesson", "--chapter=0"})},
        {"chapter", true, "--chapter needs a chapter number"},
        {"chapter=2", false, "'chapter' is no study setting (frame, overlay, pixel, step, experiment, program-frame)"},
    };
    for (const Case& c : cases) {
        EXPECT_NE(c.error, "") << c.text;
        EXPECT_EQ(error_line(c.lesson ? parse_page_lesson_settings(c.text) : parse_page_study_settings(c.text)),
                  c.error)
            << c.text;
    }
}

// The keys a line of the list names: its first column, "A, B".
std::set<std::string> keys_named(const std::string& list) {
    std::set<std::string> keys;
    std::istringstream lines(list);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[2] == ' ') continue;  // a description's second line
        std::string column = line.substr(2, line.find("  ", 2) - 2);
        for (std::size_t at; (at = column.find(", ")) != std::string::npos; column.erase(0, at + 2))
            keys.insert(column.substr(0, at));
        keys.insert(column);
    }
    return keys;
}

TEST(StudyKeys, EveryCommandHasAKeyAndTheListNamesEveryKey) {
    std::set<int> commands;
    std::set<std::string> keys;
    for (const StudyKey& key : study_keys) {
        commands.insert(static_cast<int>(key.command));
        keys.insert(key.keys);
    }
    EXPECT_EQ(keys_named(study_key_list), keys);
    EXPECT_EQ(commands.size(), static_cast<std::size_t>(StudyCommand::leave) + 1);
    EXPECT_EQ(std::size(study_keys), commands.size());
    // --help prints the list.
    EXPECT_NE(usage_text().find(study_key_list), std::string::npos);
}

}  // namespace
}  // namespace kalvorin::front_ends
