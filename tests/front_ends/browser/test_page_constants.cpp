// The page's constants as the build writes them from the C++ headers
// (tools/web/constants.sh): each under its C++ name with the value the C++
// compiles to, and a constant the script cannot read stops the build rather
// than giving the page a wrong one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "front_ends/browser/page_interface.h"
#include "front_ends/command_line/study_options.h"
#include "support/work_folder.h"

namespace kalvorin::testing {
namespace {

using namespace kalvorin::front_ends;

class PageConstants : public WorkFolderTest {
protected:
    // What constants.sh writes for these headers: each name and the text of
    // its value; nothing when it fails.
    std::optional<std::map<std::string, std::string>> written(const std::vector<std::string>& headers) {
        const std::filesystem::path out = dir / "constants.js";
        std::filesystem::remove(out);
        std::string command = "bash '" KALVORIN_SOURCE_DIR "/tools/web/constants.sh' '" + out.string() + "'";
        for (const std::string& header : headers) command += " '" + header + "'";
        command += " 2>'" + (dir / "stderr").string() + "'";
        if (std::system(command.c_str()) != 0) {
            EXPECT_FALSE(std::filesystem::exists(out)) << "a failed run left its file";
            return std::nullopt;
        }
        std::map<std::string, std::string> constants;
        std::ifstream in(out);
        for (std::string line; std::getline(in, line);) {
            // "  name: value,"
            if (!line.starts_with("  ") || !line.ends_with(",")) continue;
            const std::size_t colon = line.find(": ");
            constants[line.substr(2, colon - 2)] = line.substr(colon + 2, line.size() - colon - 3);
        }
        return constants;
    }

    // A header of this text.
    std::string header(const std::string& text) {
        const std::filesystem::path path = dir / std::to_string(headers_++);
        std::ofstream(path) << text;
        return path.string();
    }

private:
    int headers_ = 0;
};

TEST_F(PageConstants, EachIsTheValueTheHeadersCompileTo) {
    const auto constants = written({KALVORIN_SOURCE_DIR "/src/front_ends/browser/page_interface.h",
                                    KALVORIN_SOURCE_DIR "/src/front_ends/command_line/study_options.h"});
    ASSERT_TRUE(constants.has_value()) << read_file(dir / "stderr");
    std::string overlays;
    for (const StudyOverlayName& overlay : study_overlay_names) {
        if (!overlays.empty()) overlays += ", ";
        overlays += '"';
        overlays += overlay.name;
        overlays += '"';
    }
    std::string experiments;
    for (const char* name : study_experiment_names) {
        if (!experiments.empty()) experiments += ", ";
        experiments += '"';
        experiments += name;
        experiments += '"';
    }
    const std::map<std::string, std::string> expected = {
        {"page_key_nothing", std::to_string(page_key_nothing)},
        {"page_key_typed", std::to_string(page_key_typed)},
        {"page_key_break", std::to_string(page_key_break)},
        {"page_key_fullscreen", std::to_string(page_key_fullscreen)},
        {"page_key_screenshot", std::to_string(page_key_screenshot)},
        {"page_key_paused", std::to_string(page_key_paused)},
        {"page_key_resumed", std::to_string(page_key_resumed)},
        {"page_key_record", std::to_string(page_key_record)},
        {"page_shift", std::to_string(page_shift)},
        {"page_ctrl", std::to_string(page_ctrl)},
        {"page_alt", std::to_string(page_alt)},
        {"page_caps_lock", std::to_string(page_caps_lock)},
        {"page_num_lock", std::to_string(page_num_lock)},
        {"page_key_code_bytes", std::to_string(page_key_code_bytes)},
        {"page_study_input_bytes", std::to_string(page_study_input_bytes)},
        {"page_study_stay_buckets", std::to_string(page_study_stay_buckets)},
        {"study_overlay_names", "Object.freeze([" + overlays + "])"},
        {"study_experiment_names", "Object.freeze([" + experiments + "])"},
        {"study_title", std::to_string(study_title)},
        {"study_view_width", std::to_string(study_view_width)},
        {"lesson_chapter_count", std::to_string(lesson_chapter_count)},
        {"study_view_height", std::to_string(study_view_height)},
        {"study_view_min_width", std::to_string(study_view_min_width)},
        {"study_view_min_height", std::to_string(study_view_min_height)},
        {"study_view_max_side", std::to_string(study_view_max_side)},
    };
    EXPECT_EQ(*constants, expected);
}

TEST_F(PageConstants, WhatTheScriptCannotReadStopsTheBuild) {
    struct Case {
        const char* text;
        std::optional<std::map<std::string, std::string>> constants;  // nothing: refused
    };
    using Map = std::map<std::string, std::string>;
    const Case cases[] = {
        {"inline constexpr int a = 7;", Map{{"a", "7"}}},
        {"inline constexpr unsigned a = 1u, b = 0x10;\ninline constexpr long c = -1'000;",
         Map{{"a", "1"}, {"b", "0x10"}, {"c", "-1000"}}},
        {"inline constexpr const char* a = \"x;y // z\";", Map{{"a", "\"x;y // z\""}}},
        {"struct S { const char* s; int n; };\ninline constexpr S a[] = {\n    {\"p\", 1},\n    {\"q\", 2},\n};",
         Map{{"a", "Object.freeze([\"p\", \"q\"])"}}},
        {"// inline constexpr int a = 1 << 3;\nconstexpr int b = 1 << 3;  // not inline: the header's own", Map{}},
        // What the page would have to compute, or could get wrong.
        {"inline constexpr int a = 1 << 3;", std::nullopt},
        {"inline constexpr int a = 7, b = a;", std::nullopt},
        {"inline constexpr int a = 640 * 1024;", std::nullopt},
        {"inline constexpr int a[] = {1, 2};", std::nullopt},
        {"inline constexpr int a = 1;\ninline constexpr int a = 2;", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(written({header(c.text)}), c.constants) << c.text;
    // A constant of two headers' is still one name.
    EXPECT_EQ(written({header("inline constexpr int a = 1;"), header("inline constexpr int a = 1;")}), std::nullopt);
}

}  // namespace
}  // namespace kalvorin::testing
