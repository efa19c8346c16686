#include "front_ends/study/experiment.h"

#include <algorithm>

#include "pc/pc.h"
#include "raster/quad.h"
#include "scene/faces.h"

namespace kalvorin::front_ends {

namespace {

// Face f filled with its colour, as draw_solid_face fills a face it keeps.
void fill_face(std::int16_t f, Surface target) {
    const Face& face = faces[f];
    const ScreenPoint p1 = screen_points[face.corner1], p2 = screen_points[face.corner2],
                      p3 = screen_points[face.corner3], p4 = screen_points[face.corner4];
    fill_quad(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p4.x, p4.y, face.colour, target);
}

// The solid part's frame with the experiments made, into study_surface.
void draw_solid_experiment(unsigned experiments, std::int16_t* drawn_order) {
    if ((experiments & experiment_no_sort) != 0) {
        start_sort();  // faces 1 to 6, left unsorted
    } else {
        sort_faces();
    }
    if ((experiments & experiment_nearest_first) != 0) {
        std::reverse(std::begin(draw_order) + 1, std::end(draw_order));
        std::reverse(std::begin(face_depth) + 1, std::end(face_depth));
    }
    std::copy(std::begin(draw_order), std::end(draw_order), drawn_order);
    for (std::int16_t i = 1; i <= face_count; ++i) {
        if ((experiments & experiment_no_cull) != 0) {
            fill_face(draw_order[i], study_surface);
        } else {
            draw_solid_face(i, study_surface);
        }
    }
}

}  // namespace

std::string experiment_names(unsigned experiments) {
    std::string names;
    for (std::size_t i = 0; i < std::size(study_experiment_names); ++i) {
        if ((experiments & (1u << i)) == 0) continue;
        if (!names.empty()) names += ',';
        names += study_experiment_names[i];
    }
    return names;
}

bool experiment_applies(unsigned experiments, Part part) {
    const unsigned solid = experiment_no_sort | experiment_no_cull | experiment_nearest_first;
    return (experiments & (part == Part::solid ? solid : unsigned{experiment_glenz_fill})) != 0;
}

ExperimentFrame draw_experiment_frame(const Timeline& timeline, TimelinePosition n, unsigned experiments) {
    ExperimentFrame out;
    FrameFacts facts;
    redraw_frame(timeline, n, out.program, facts);
    out.applies = experiment_applies(experiments, facts.part);
    std::copy(std::begin(facts.order), std::end(facts.order), out.order);
    if (!out.applies) {
        out.picture = out.program;
    } else {
        const ProgramStateKeeper kept;
        const TimelineFrame& frame = timeline.frame(n);
        // As the program's frame: rotate, clear, project; then the changed steps.
        rotate_model(frame.angle_x, frame.angle_y, frame.angle_z);
        clear_surface(0, study_surface);
        project_model();
        if (frame.part == Part::solid) {
            draw_solid_experiment(experiments, out.order);
        } else {
            for (std::int16_t f = 1; f <= face_count; ++f) fill_face(f, study_surface);
        }
        const std::uint8_t* plane = pc::plane_at(study_surface);
        std::copy(plane, plane + out.picture.size(), out.picture.begin());
    }
    for (std::size_t i = 0; i < out.mask.size(); ++i) {
        out.mask[i] = out.picture[i] != out.program[i] ? 1 : 0;
        out.differing += out.mask[i];
    }
    return out;
}

ExperimentFigures measure_experiment(const Timeline& timeline, unsigned experiments) {
    const Part part = (experiments & experiment_glenz_fill) != 0 ? Part::glenz : Part::solid;
    ExperimentFigures figures;
    figures.experiments = experiments;
    for (TimelinePosition n = 0; n < timeline.frame_count(); ++n) {
        if (timeline.frame(n).part != part) continue;
        ++figures.frames;
        const int d = draw_experiment_frame(timeline, n, experiments).differing;
        if (d == 0) continue;
        figures.fewest = figures.differ == 0 ? d : std::min(figures.fewest, d);
        figures.most = std::max(figures.most, d);
        ++figures.differ;
        figures.all += d;
        figures.over_1000 += d > 1000 ? 1 : 0;
    }
    return figures;
}

std::string experiment_figures_text(const ExperimentFigures& f) {
    std::string text = std::to_string(f.differ) + " of " + std::to_string(f.frames) + " frames differ";
    if (f.differ == 0) return text;
    return text + ", by " + std::to_string(f.fewest) + " to " + std::to_string(f.most) + " pixels (" +
           std::to_string(f.all) + " in all; " + std::to_string(f.over_1000) + " frames by more than 1000)";
}

}  // namespace kalvorin::front_ends
