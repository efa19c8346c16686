// Checks screenshots of the study mode's window for study_run.sh.
//
//   study_check view SHOT.png FRAME.png FOOT OUT_DIR
//       The shot is a view with no overlay of the frame FRAME.png (as
//       --dump-frames wrote it): the 320x200 frame enlarged into the largest
//       4:3 rectangle the shot holds (rounded), centred, each shot pixel the frame
//       pixel it falls in (column floor((x - left) * 320 / width), row
//       likewise), black around it. The view's last FOOT rows, where it
//       writes its status line across its width, are not looked at.
//   study_check rgb FRAME.png X Y
//       Prints the frame's pixel X,Y as "R G B" (8-bit).
//   study_check marker VIEW.png
//       Prints "X Y" of the curves overlay's mark of the frame shown: the
//       middle of the longest run of white down one column, 150 pixels at
//       least, whose neighbours beside it are mostly not white (a line one
//       pixel wide, not a white face).
//
// Exit code 0 when the shot matches, 1 when it does not (the actual and the
// expected pictures are then written to OUT_DIR), 2 on a bad file.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/rgb_png.h"

namespace {

using Image = kalvorin::test::RgbImage;

int check_view(const std::string& shot_path, const std::string& frame_path, int foot, const std::string& out_dir) {
    Image shot, frame;
    if (!kalvorin::test::read_rgb_png(shot_path, shot, "study_check") ||
        !kalvorin::test::read_rgb_png(frame_path, frame, "study_check"))
        return 2;
    if (frame.width != 320 || frame.height != 200) {
        std::fprintf(stderr, "study_check: %s is %dx%d, not a 320x200 frame\n", frame_path.c_str(), frame.width,
                     frame.height);
        return 2;
    }
    // The largest 4:3 rectangle, its other side rounded to the nearest
    // pixel, centred (the odd pixel left of it, or above).
    int w = shot.width, h = shot.height;
    if (w * 3 > h * 4)
        w = (h * 8 + 3) / 6;
    else
        h = (w * 6 + 4) / 8;
    const int left = (shot.width - w) / 2, top = (shot.height - h) / 2;

    Image expected{shot.width, shot.height, std::vector<std::uint8_t>(shot.rgb.size(), 0)};
    long wrong = 0, looked = 0;
    int first_wrong_x = -1, first_wrong_y = -1;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const bool inside = x >= left && x < left + w && y >= top && y < top + h;
            const std::uint32_t want = inside ? frame.at((x - left) * 320 / w, (y - top) * 200 / h) : 0x000000u;
            expected.set(x, y, want);
            if (y >= shot.height - foot) continue;
            ++looked;
            if (shot.at(x, y) != want) {
                if (wrong++ == 0) {
                    first_wrong_x = x;
                    first_wrong_y = y;
                }
            }
        }
    if (wrong == 0) {
        std::printf("the view is frame %s enlarged to %dx%d+%d+%d (%ld pixels)\n", frame_path.c_str(), w, h, left, top,
                    looked);
        return 0;
    }
    std::fprintf(stderr, "study_check: %ld of %ld pixels differ from %s enlarged to %dx%d+%d+%d, the first at %d,%d\n",
                 wrong, looked, frame_path.c_str(), w, h, left, top, first_wrong_x, first_wrong_y);
    kalvorin::test::write_rgb_png(out_dir + "/view-actual.png", shot);
    kalvorin::test::write_rgb_png(out_dir + "/view-expected.png", expected);
    return 1;
}

int print_rgb(const std::string& frame_path, int x, int y) {
    Image frame;
    if (!kalvorin::test::read_rgb_png(frame_path, frame, "study_check")) return 2;
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return 2;
    const std::uint32_t c = frame.at(x, y);
    std::printf("%u %u %u\n", c >> 16, (c >> 8) & 0xFF, c & 0xFF);
    return 0;
}

int print_marker(const std::string& view_path) {
    Image view;
    if (!kalvorin::test::read_rgb_png(view_path, view, "study_check")) return 2;
    const auto white = [&](int x, int y) { return x >= 0 && x < view.width && view.at(x, y) == 0xFFFFFFu; };
    int best_x = -1, best_top = 0, best_length = 0;
    for (int x = 0; x < view.width; ++x)
        for (int y = 0; y < view.height;) {
            if (!white(x, y)) {
                ++y;
                continue;
            }
            int end = y, beside = 0;
            for (; end < view.height && white(x, end); ++end)
                beside += (white(x - 1, end) ? 1 : 0) + (white(x + 1, end) ? 1 : 0);
            const int length = end - y;
            if (length >= 150 && beside < length && length > best_length) {
                best_x = x;
                best_top = y;
                best_length = length;
            }
            y = end;
        }
    if (best_x < 0) {
        std::fprintf(stderr, "study_check: %s has no mark of the frame shown\n", view_path.c_str());
        return 1;
    }
    std::printf("%d %d\n", best_x, best_top + best_length / 2);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "view") return check_view(args[1], args[2], std::atoi(args[3].c_str()), args[4]);
    if (args.size() == 4 && args[0] == "rgb")
        return print_rgb(args[1], std::atoi(args[2].c_str()), std::atoi(args[3].c_str()));
    if (args.size() == 2 && args[0] == "marker") return print_marker(args[1]);
    std::fprintf(stderr,
                 "usage: study_check view SHOT.png FRAME.png FOOT OUT_DIR\n"
                 "       study_check rgb FRAME.png X Y\n"
                 "       study_check marker VIEW.png\n");
    return 2;
}
