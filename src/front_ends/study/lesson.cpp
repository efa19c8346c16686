#include "front_ends/study/lesson.h"

#include <algorithm>
#include <iterator>

#include "front_ends/study/experiment.h"

namespace kalvorin::front_ends {

namespace {

// clang-format off
constexpr LessonChapter chapters[] = {
    {.title = "the cube's corners and faces",
     .text =
         "The cube has 8 corners and 6 faces, its sides 100 long,\n"
         "centred on the origin. Corner n is (x, y, z), each -50\n"
         "or +50: bit 0 of n - 1 gives +x, bit 1 +y, bit 2 +z.\n"
         "A face is four corners in order along its outline; its\n"
         "colour is 3 times its number.\n"
         "\n"
         "Each frame the program turns the 8 corners by three\n"
         "angles, projects them onto the 320x200 screen, and\n"
         "fills the faces turned toward the eye, farthest first.\n"
         "\n"
         "The corners overlay lists each corner turned (x, y, z)\n"
         "and projected (column, row). The faces overlay outlines\n"
         "the pixels each face covers, in its colour, dashed\n"
         "where the face is turned away: at frame 100 faces 3, 4\n"
         "and 6 are seen, faces 1, 2 and 5 turned away.",
     .frame = 100, .overlays = overlay_faces | overlay_corners},
    {.title = "the rotation, with the table's sines and cosines",
     .text =
         "The angles are whole degrees. The program keeps a table\n"
         "of the sine and cosine of every degree from 0 to 360,\n"
         "each times 16384 and rounded: 14 fraction bits in a\n"
         "16-bit number.\n"
         "\n"
         "A corner is turned about y, then x, then z. Each\n"
         "product of a coordinate and a sine or cosine is shifted\n"
         "right by 14 bits and floored (fixed_product), so every\n"
         "turned coordinate is a whole number, a little off the\n"
         "exact one.\n"
         "\n"
         "The numbers overlay shows the frame's sines and cosines\n"
         "and every product for one corner; the keys 1-8 choose\n"
         "the corner. At frame 100 (angles x 200, y 40, z 100)\n"
         "corner 1, (-50, -50, -50), ends at (-31, -79, 23).",
     .frame = 100, .overlays = overlay_numbers, .corner = 1},
    {.title = "the projection",
     .text =
         "The eye stands at z = -200 and looks toward +z; the\n"
         "plane z = 0 is drawn at scale 1, the origin at column\n"
         "160, row 100. A turned corner (x, y, z) lands at\n"
         "\n"
         "  column = x * 200 / (200 + z) + 160\n"
         "  row    = y * 200 / (200 + z) + 100\n"
         "\n"
         "each rounded, halves away from zero: the farther the\n"
         "corner (the larger its z), the nearer the middle.\n"
         "\n"
         "At frame 100 corner 7, (24, -4, -84), is the nearest:\n"
         "x times 200 / 116 is 41.4, column 201. Corner 2,\n"
         "(-22, 0, 84), is far: x times 200 / 284 is -15.5,\n"
         "column 145.",
     .frame = 100, .overlays = overlay_corners},
    {.title = "the back-face test",
     .text =
         "A face is drawn only when it is turned toward the eye.\n"
         "The program takes the face's first three corners on\n"
         "the screen and works out, in 16 bits (face_turn),\n"
         "\n"
         "  n = (x2-x1)*(y1-y3) - (y2-y1)*(x1-x3)\n"
         "\n"
         "twice the signed area of their triangle. A face turned\n"
         "toward the eye has its corners clockwise on the\n"
         "screen, and n below 0: it is drawn. At 0 or above it\n"
         "is turned away and left out.\n"
         "\n"
         "The turn overlay works n out for each face with the\n"
         "frame's numbers, and the same test on the exact\n"
         "corners beside it. At frame 122 face 1 is seen exactly\n"
         "(-188.04), but its rounded corners give n = 17: so\n"
         "near edge-on, the rounding decides, and it is left out.",
     .frame = 122, .overlays = overlay_turn},
    {.title = "the painter's sort, replayed",
     .text =
         "The faces left are painted one over another, so the\n"
         "farthest must go first. A face's depth is the sum of\n"
         "its four corners' turned z (face_depth; larger is\n"
         "farther).\n"
         "\n"
         "The sort starts from the order 1 to 6 (start_sort) and\n"
         "takes one sort_step at a time: it compares the depths\n"
         "at two neighbouring places, exchanges them when the\n"
         "second is farther, and then starts again from the\n"
         "first pair.\n"
         "\n"
         "The sort overlay replays it; ] and [ step forward and\n"
         "back. At frame 100 step 7 exchanges places 4 and 5\n"
         "(-144 < 70). The order overlay gives the order it ends\n"
         "with, farthest first: faces 1, 2, 5, 6, 4, 3.",
     .frame = 100, .overlays = overlay_order | overlay_sort, .step = 7},
    {.title = "what each step prevents",
     .text =
         "An experiment draws the frame with one step of the\n"
         "program changed, by the program's own procedures, and\n"
         "hatches the pixels that differ from its own frame. E\n"
         "goes through the experiments; W shows the program's\n"
         "frame instead, the same pixels marked.\n"
         "\n"
         "Here neither step is made (no-sort,no-cull): faces 1\n"
         "to 6 are filled in turn, so the back is painted over\n"
         "the front. Either step nearly suffices alone: the faces\n"
         "turned toward the eye never cover each other on a\n"
         "convex cube, so without the sort they disagree only\n"
         "along shared edges, and without the back-face test the\n"
         "faces at the back are painted first and covered again.\n"
         "Over the solid part of this run:",
     .frame = 100, .experiments = experiment_no_sort | experiment_no_cull,
     .figures = {experiment_no_sort, experiment_no_cull, experiment_no_sort | experiment_no_cull}},
    {.title = "the fill, face by face",
     .text =
         "A face is filled row by row (fill_quad). Each of its\n"
         "four edges is walked from its upper end to its lower\n"
         "one, the column kept with 7 fraction bits and cut to a\n"
         "whole one, and for every row the edge table keeps the\n"
         "leftmost and the rightmost column reached. Then each\n"
         "row from the top corner to the bottom one is filled\n"
         "between the two: one span a row, each pixel once.\n"
         "\n"
         "The replay's last steps draw the faces in the\n"
         "painter's order (draw_solid_face): the three turned\n"
         "away left out, then face 6, face 4 and face 3, each\n"
         "over what is there. The pixel overlay follows one\n"
         "pixel: at step 29 it is still 0, and face 3, the\n"
         "nearest, paints it at step 30.",
     .frame = 100, .overlays = overlay_sort | overlay_pixel, .step = 29},
    {.title = "the glenz addition and its palette",
     .text =
         "In the glenz part nothing is sorted and nothing is left\n"
         "out: every face is drawn, and draw_glenz_face adds its\n"
         "colour (3 times its number) to every pixel it covers,\n"
         "so where faces lie over each other their colours sum.\n"
         "\n"
         "The glenz part loads a ramp into the DAC's entries\n"
         "0-63, from black to magenta, so a sum shows as a shade\n"
         "of magenta. The palette overlay frames the colours the\n"
         "frame uses and underlines the ramp's entries. At frame\n"
         "500 the pixel at 140,150 is colour 30, faces 4 and 6\n"
         "added (12 + 18): DAC (30, 0, 30).",
     .frame = 500, .overlays = overlay_palette | overlay_pixel, .pixel = {140, 150}},
};
// clang-format on

static_assert(std::size(chapters) == lesson_chapter_count, "lesson_chapter_count counts the chapters");

std::vector<std::string> lines_of(const char* text) {
    std::vector<std::string> lines;
    for (std::string_view rest = text;;) {
        const std::size_t end = rest.find('\n');
        lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos) return lines;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

std::span<const LessonChapter> lesson_chapters() { return chapters; }

const LessonChapter& lesson_chapter(int k) { return chapters[std::clamp(k, 1, lesson_chapter_count) - 1]; }

std::string lesson_heading(int k) {
    return "chapter " + std::to_string(k) + " of " + std::to_string(lesson_chapter_count) + ": " +
           lesson_chapter(k).title;
}

std::vector<std::string> lesson_chapter_text(const Timeline& timeline, int k) {
    const LessonChapter& chapter = lesson_chapter(k);
    std::vector<std::string> lines = lines_of(chapter.text);
    for (const unsigned experiments : chapter.figures) {
        if (experiments == 0) continue;
        const ExperimentFigures f = measure_experiment(timeline, experiments);
        lines.push_back(experiment_names(experiments) + ": " + std::to_string(f.differ) + " of " +
                        std::to_string(f.frames) + " frames differ");
        if (f.differ > 0)
            lines.push_back("  by " + std::to_string(f.fewest) + " to " + std::to_string(f.most) + " pixels, " +
                            std::to_string(f.over_1000) + " by more than 1000");
    }
    return lines;
}

StudyOptions lesson_start(int k) {
    const LessonChapter& chapter = lesson_chapter(k);
    StudyOptions start;
    start.study = true;
    start.lesson = true;
    start.chapter = std::clamp(k, 1, lesson_chapter_count);
    start.frame = chapter.frame;
    start.overlays = chapter.overlays;
    start.experiments = chapter.experiments;
    if (chapter.step >= 0) start.step = chapter.step;
    start.pixel = chapter.pixel;
    return start;
}

OverlayPanel lesson_panel(int k, const std::vector<std::string>& text) {
    return OverlayPanel{lesson_heading(k), text, PanelSide::right, true, {}, -1};
}

}  // namespace kalvorin::front_ends
