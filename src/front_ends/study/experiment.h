// The experiments: a frame of the timeline drawn again with one step of the
// program changed, by the program's own procedures put together another way
// (start_sort and sort_step for the order, draw_solid_face for a face with
// its back-face test, fill_quad for a face without it or for a glenz face
// filled), and the pixels where it differs from the program's own frame.
//
// - no-sort: the order start_sort sets, faces 1 to 6, never sorted; each face
//   drawn by draw_solid_face, so the back-face test stays;
// - no-cull: the order sort_faces computes, every face filled by fill_quad;
// - nearest-first: that order reversed, each face by draw_solid_face;
// - glenz-fill: the glenz part's six faces filled by fill_quad in face order
//   1 to 6, each replacing what lies under it instead of being added.
//
// The solid ones change only the solid part's frames and glenz-fill only the
// glenz part's: in the other part the frame is the program's own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "front_ends/command_line/study_options.h"
#include "front_ends/study/frame_redraw.h"

namespace kalvorin::front_ends {

// The names of a set of experiments, by commas ("no-sort,no-cull"); "" for none.
std::string experiment_names(unsigned experiments);

// Whether any of the experiments changes a frame of that part.
bool experiment_applies(unsigned experiments, Part part);

struct ExperimentFrame {
    FramePicture picture;                  // the frame with the experiments made
    FramePicture program;                  // the program's own frame
    std::array<std::uint8_t, 64000> mask;  // 1 where the two differ
    int differing = 0;                     // how many pixels differ
    bool applies = false;                  // the experiments change this part's frames
    std::int16_t order[face_count + 1]{};  // the faces in the order they were drawn
};

// Frame n with `experiments` (StudyExperiment bits, none conflicting) made.
// The program's state is put back as it was (ProgramStateKeeper).
ExperimentFrame draw_experiment_frame(const Timeline& timeline, TimelinePosition n, unsigned experiments);

// What a set of experiments changes over every frame of the part it changes
// (the glenz part for glenz-fill, else the solid part).
struct ExperimentFigures {
    unsigned experiments = 0;
    int frames = 0;  // the part's frames
    int differ = 0;  // of them, those where a pixel differs
    int fewest = 0;  // the fewest pixels that differ on one of those, and the most
    int most = 0;
    long long all = 0;  // the pixels that differ, over the part
    int over_1000 = 0;  // the frames where more than 1000 differ
};
ExperimentFigures measure_experiment(const Timeline& timeline, unsigned experiments);

// "152 of 360 frames differ, by 2 to 241 pixels (16500 in all; 0 frames by
// more than 1000)" ("0 of 360 frames differ" where none does).
std::string experiment_figures_text(const ExperimentFigures& figures);

}  // namespace kalvorin::front_ends
