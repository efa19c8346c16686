// The experiments against a reference worked out here from each frame's
// rotated corners and screen points: the depth sums, the back-face sign, a
// farthest-first order that keeps face order on equal depths, and the quads
// filled by the scan-conversion rules (each edge walked at 7 fraction bits,
// truncated, every row from the top vertex to the bottom one filled from its
// leftmost recorded column to its rightmost). Each experiment's frame, and
// the pixels where it differs from the program's, must be the reference's,
// on every frame of both parts; the default run must stay as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "front_ends/study/experiment.h"
#include "scene/cube.h"
#include "scene/faces.h"
#include "study_support.h"

namespace kalvorin::testing {
namespace {

using Picture = std::array<std::uint8_t, 64000>;

// The pixels the quad covers, by the scan-conversion rules.
Picture reference_coverage(const ScreenPoint (&p)[4]) {
    int left[200], right[200];
    std::fill(std::begin(left), std::end(left), 32000);
    std::fill(std::begin(right), std::end(right), -32000);
    int top = p[0].y, bottom = p[0].y;
    for (const ScreenPoint& q : p) {
        top = std::min(top, int{q.y});
        bottom = std::max(bottom, int{q.y});
    }
    for (int e = 0; e < 4; ++e) {
        ScreenPoint a = p[e], b = p[(e + 1) % 4];
        if (a.y == b.y) continue;
        if (b.y < a.y) std::swap(a, b);
        const int slope = (b.x - a.x) * 128 / (b.y - a.y);  // truncated toward zero
        for (int r = a.y; r <= b.y; ++r) {
            const int column = (a.x * 128 + (r - a.y) * slope) / 128;  // never negative on the cube
            left[r] = std::min(left[r], column);
            right[r] = std::max(right[r], column);
        }
    }
    Picture covered{};
    for (int r = top; r <= bottom; ++r)
        for (int c = left[r]; c <= right[r]; ++c) covered[static_cast<std::size_t>(r * 320 + c)] = 1;
    return covered;
}

struct Reference {
    Picture program{};
    Picture changed{};
};

// The frame as the program draws it and with the experiments, from the facts'
// corners only.
Reference reference_frame(const FrameFacts& facts, unsigned experiments) {
    Picture covers[face_count + 1];
    int depth[face_count + 1], turn[face_count + 1];
    for (int f = 1; f <= face_count; ++f) {
        const Face& face = facts.faces[f];
        const ScreenPoint corners[4] = {facts.screen[face.corner1], facts.screen[face.corner2],
                                        facts.screen[face.corner3], facts.screen[face.corner4]};
        covers[f] = reference_coverage(corners);
        depth[f] = facts.rotated[face.corner1].z + facts.rotated[face.corner2].z + facts.rotated[face.corner3].z +
                   facts.rotated[face.corner4].z;
        const ScreenPoint a = corners[0], b = corners[1], c = corners[2];
        turn[f] = (b.x - a.x) * (a.y - c.y) - (b.y - a.y) * (a.x - c.x);  // negative: toward the viewer
    }
    const auto paint = [&](const std::vector<int>& order, bool cull, bool add) {
        Picture picture{};
        for (int f : order) {
            if (cull && turn[f] >= 0) continue;
            for (std::size_t i = 0; i < picture.size(); ++i)
                if (covers[f][i] != 0)
                    picture[i] =
                        add ? static_cast<std::uint8_t>(picture[i] + facts.faces[f].colour) : facts.faces[f].colour;
        }
        return picture;
    };
    const std::vector<int> model{1, 2, 3, 4, 5, 6};
    std::vector<int> painter = model;
    std::stable_sort(painter.begin(), painter.end(), [&](int a, int b) { return depth[a] > depth[b]; });
    Reference ref;
    if (facts.part == Part::glenz) {
        ref.program = paint(model, false, true);
        ref.changed = (experiments & experiment_glenz_fill) != 0 ? paint(model, false, false) : ref.program;
        return ref;
    }
    ref.program = paint(painter, true, false);
    std::vector<int> order = (experiments & experiment_no_sort) != 0 ? model : painter;
    if ((experiments & experiment_nearest_first) != 0) std::reverse(order.begin(), order.end());
    ref.changed = paint(order, (experiments & experiment_no_cull) == 0, false);
    return ref;
}

int differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
    return n;
}

const unsigned experiment_sets[] = {experiment_no_sort,
                                    experiment_no_cull,
                                    experiment_nearest_first,
                                    experiment_glenz_fill,
                                    experiment_no_sort | experiment_no_cull,
                                    experiment_no_cull | experiment_nearest_first};

TEST(StudyExperiments, EveryExperimentChangesExactlyTheReferencesPixelsOnEveryFrameOfBothParts) {
    const Timeline& timeline = timeline_of(default_key_script);
    ASSERT_EQ(timeline.frame_count(), 720);
    int changed_frames[std::size(experiment_sets)]{};
    for (TimelinePosition n = 0; n < timeline.frame_count(); ++n) {
        FramePicture drawn;
        FrameFacts facts;
        ASSERT_TRUE(redraw_frame(timeline, n, drawn, facts)) << n;
        for (std::size_t e = 0; e < std::size(experiment_sets); ++e) {
            const unsigned experiments = experiment_sets[e];
            const Reference ref = reference_frame(facts, experiments);
            ASSERT_EQ(differing(ref.program, drawn), 0) << "the reference is not the program's frame " << n;
            const ExperimentFrame made = draw_experiment_frame(timeline, n, experiments);
            const std::string what = "frame " + std::to_string(n) + ", " + experiment_names(experiments);
            ASSERT_EQ(differing(made.program, drawn), 0) << what;
            ASSERT_EQ(made.differing, differing(ref.changed, ref.program)) << what;
            ASSERT_EQ(differing(made.picture, ref.changed), 0) << what;
            for (std::size_t i = 0; i < made.mask.size(); ++i)
                ASSERT_EQ(made.mask[i], ref.changed[i] != ref.program[i] ? 1 : 0) << what << ", pixel " << i;
            EXPECT_EQ(made.applies, experiment_applies(experiments, facts.part)) << what;
            changed_frames[e] += made.differing > 0 ? 1 : 0;
        }
    }
    // Every experiment changes some frame, and only of its own part.
    for (std::size_t e = 0; e < std::size(experiment_sets); ++e)
        EXPECT_GT(changed_frames[e], 0) << experiment_names(experiment_sets[e]);
}

// An experiment puts the program's scene state back as it found it.
TEST(StudyExperiments, TheProgramsStateIsAsBefore) {
    const Timeline& timeline = timeline_of(default_key_script);
    FramePicture picture;
    FrameFacts facts;
    redraw_frame(timeline, 200, picture, facts);
    // The program's state as frame 200 of the run leaves it (no redraw keeps it).
    rotate_model(facts.angle_x, facts.angle_y, facts.angle_z);
    project_model();
    sort_faces();
    const auto state = [] {
        std::vector<int> s;
        for (int i = 1; i <= face_count; ++i) s.insert(s.end(), {draw_order[i], face_depth[i]});
        for (int v = 1; v <= vertex_count; ++v)
            s.insert(s.end(), {rotated_vertices[v].x, rotated_vertices[v].y, rotated_vertices[v].z, screen_points[v].x,
                               screen_points[v].y});
        return s;
    };
    const std::vector<int> before = state();
    for (const unsigned experiments : experiment_sets)
        for (const TimelinePosition n : {TimelinePosition{10}, TimelinePosition{500}}) {
            draw_experiment_frame(timeline, n, experiments);
            EXPECT_EQ(state(), before) << experiment_names(experiments) << ", frame " << n;
        }
}

// The lesson's figures over each experiment's part, measured here:
// docs/study.md must say them as this test measures them.
TEST(StudyExperiments, TheLessonsFiguresInTheDocsAreTheMeasuredOnes) {
    const Timeline& timeline = timeline_of(default_key_script);
    std::ifstream in(std::string(KALVORIN_SOURCE_DIR) + "/docs/study.md");
    std::stringstream page;
    page << in.rdbuf();
    const unsigned sets[] = {experiment_no_sort,
                             experiment_no_cull,
                             experiment_no_sort | experiment_no_cull,
                             experiment_nearest_first,
                             experiment_no_cull | experiment_nearest_first,
                             experiment_glenz_fill};
    for (const unsigned experiments : sets) {
        const ExperimentFigures f = measure_experiment(timeline, experiments);
        // Counted here too, frame by frame, as measure_experiment should.
        const Part part = experiments == experiment_glenz_fill ? Part::glenz : Part::solid;
        int frames = 0, in_part = 0, most = 0;
        long long total = 0;
        for (TimelinePosition n = 0; n < timeline.frame_count(); ++n) {
            if (timeline.frame(n).part != part) continue;
            ++in_part;
            const int d = draw_experiment_frame(timeline, n, experiments).differing;
            frames += d > 0 ? 1 : 0;
            total += d;
            most = std::max(most, d);
        }
        EXPECT_EQ(f.frames, in_part);
        EXPECT_EQ(f.differ, frames);
        EXPECT_EQ(f.all, total);
        EXPECT_EQ(f.most, most);
        const std::string line = "- `" + experiment_names(experiments) + "`: " + experiment_figures_text(f);
        std::cout << line << '\n';
        EXPECT_NE(page.str().find(line), std::string::npos) << "docs/study.md should say:\n" << line;
    }
}

TEST(StudyExperiments, TheViewShowsTheChangedFrameHatchedAndSaysHowManyPixelsDiffer) {
    const Timeline& timeline = timeline_of(default_key_script);
    const TimelinePosition n = 100;
    StudySettings settings;
    settings.experiments = experiment_no_cull | experiment_no_sort;
    const ExperimentFrame made = draw_experiment_frame(timeline, n, settings.experiments);
    ASSERT_GT(made.differing, 0);
    const StudyView changed = draw_study_view(timeline, n, settings, 640, 400);  // two view pixels a frame pixel
    const std::vector<std::string> lines = split_lines(changed.text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), std::to_string(made.differing) + " pixels differ"), lines.end())
        << changed.text;
    settings.program_frame = true;
    const StudyView program = draw_study_view(timeline, n, settings, 640, 400);
    const ColourLookup colours = build_colour_lookup(timeline.palette_of(n));
    int marked = 0;
    for (int y = std::max(changed.picture.y, 80); y < changed.picture.y + changed.picture.h; ++y)  // below the header
        for (int x = changed.picture.x; x < changed.picture.x + changed.picture.w; ++x) {
            const std::size_t f =
                static_cast<std::size_t>(frame_row(changed.picture, y) * 320 + frame_column(changed.picture, x));
            const std::size_t v = static_cast<std::size_t>(y * changed.width + x);
            const int stripe = (x + y) % 3;  // a band of one view pixel at this size
            if (made.mask[f] != 0 && stripe < 2) {
                ++marked;
                ASSERT_EQ(changed.pixels[v], stripe == 0 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;
                ASSERT_EQ(program.pixels[v], changed.pixels[v]);
            } else {
                ASSERT_EQ(changed.pixels[v], colours[made.picture[f]]) << x << "," << y;
                ASSERT_EQ(program.pixels[v], colours[made.program[f]]) << x << "," << y;
            }
        }
    // (Two stripes in three of each changed pixel's view pixels, the header's
    // rows left out, the picture at least the frame's size.)
    EXPECT_GT(marked, made.differing / 3);
}

TEST(StudyExperiments, ARunWithAnExperimentWritesTheViewAndTheRefusalsAreOneLine) {
    const std::string view =
        (std::filesystem::temp_directory_path() / ("kalvorin-experiment-" + std::to_string(::getpid()) + ".png"))
            .string();
    const std::string run = "--headless --study --frame 200 --view '" + view + "'";
    std::string err;
    EXPECT_EQ(run_kalvorin(run + " --experiment no-cull,nearest-first", &err), 0) << err;
    EXPECT_TRUE(std::filesystem::exists(view));
    std::filesystem::remove(view);
    struct Refused {
        const char* list;
        const char* says;
    };
    const Refused refused[] = {
        {"no-sort,nearest-first", "--experiment no-sort,nearest-first: no-sort and nearest-first"},
        {"glenz-fill,no-cull", "--experiment glenz-fill,no-cull: glenz-fill changes the glenz part"},
        {"no-sort,glenz-fill", "choose glenz-fill alone"},
        {"no-depth", "not 'no-depth'"},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(run_kalvorin(run + " --experiment " + r.list, &err), 2) << r.list;
        EXPECT_NE(err.find(r.says), std::string::npos) << err;
        EXPECT_EQ(err.substr(0, err.find('\n')).find("kalvorin: "), 0u) << err;
        EXPECT_FALSE(std::filesystem::exists(view)) << r.list;
    }
}

}  // namespace
}  // namespace kalvorin::testing
