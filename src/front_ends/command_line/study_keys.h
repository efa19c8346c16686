// The keys of the study mode, the same in every front end that shows it: the
// commands, the keys that give them, and the list `?` shows (and --help
// prints). A front end maps its own key events onto these commands; the
// study core (front_ends/study/study_controls.h) carries them out.
#pragma once

namespace kalvorin::front_ends {

enum class StudyCommand {
    play_pause,
    frame_forward,  // held: repeated
    frame_back,
    ten_forward,
    ten_back,
    next_part,
    previous_part,  // the start of this part, or of the one before
    to_title,
    to_end,
    faster,
    slower,
    replay_forward,  // the sort replay's next step
    replay_back,
    toggle_faces,
    toggle_order,
    toggle_corners,
    toggle_sort,
    toggle_palette,
    toggle_pixel,
    toggle_numbers,
    toggle_turn,
    toggle_side,
    toggle_curves,
    next_flip,  // the next frame where a face flips between seen and turned away
    previous_flip,
    next_order_change,  // the next frame where the painter's order changes
    previous_order_change,
    toggle_coverage,
    choose_corner,         // with the digit 1-8: the corner the numbers follow
    next_experiment,       // the next experiment of study_experiment_cycle that changes the frame's part
    toggle_program_frame,  // with an experiment: the program's own frame, or the changed one
    next_chapter,          // the lesson's next chapter, set up as it opens (nothing outside the lesson)
    previous_chapter,
    pixel_left,
    pixel_right,
    pixel_up,
    pixel_down,
    text_down,  // the view's text a page down (where it is printed beside the picture: the terminal)
    text_up,
    copy_text,
    show_keys,
    leave,
};

struct StudyKey {
    const char* keys;  // as the list names them
    StudyCommand command;
};

// clang-format off
inline constexpr StudyKey study_keys[] = {
    {"Space", StudyCommand::play_pause},
    {"Right", StudyCommand::frame_forward},  {"Left", StudyCommand::frame_back},
    {"Up", StudyCommand::ten_forward},       {"Down", StudyCommand::ten_back},
    {"PgDn", StudyCommand::next_part},       {"PgUp", StudyCommand::previous_part},
    {"Home", StudyCommand::to_title},        {"End", StudyCommand::to_end},
    {"+", StudyCommand::faster},             {"-", StudyCommand::slower},
    {"]", StudyCommand::replay_forward},     {"[", StudyCommand::replay_back},
    {"F", StudyCommand::toggle_faces},       {"O", StudyCommand::toggle_order},
    {"V", StudyCommand::toggle_corners},     {"R", StudyCommand::toggle_sort},
    {"P", StudyCommand::toggle_palette},     {"X", StudyCommand::toggle_pixel},
    {"N", StudyCommand::toggle_numbers},     {"T", StudyCommand::toggle_turn},
    {"S", StudyCommand::toggle_side},        {"U", StudyCommand::toggle_curves},
    {"J", StudyCommand::next_flip},          {"Shift+J", StudyCommand::previous_flip},
    {"K", StudyCommand::next_order_change},  {"Shift+K", StudyCommand::previous_order_change},
    {"G", StudyCommand::toggle_coverage},
    {"1-8", StudyCommand::choose_corner},    {"E", StudyCommand::next_experiment},
    {"W", StudyCommand::toggle_program_frame},
    {"Tab", StudyCommand::next_chapter},     {"Shift+Tab", StudyCommand::previous_chapter},
    {"Shift+Left", StudyCommand::pixel_left}, {"Shift+Right", StudyCommand::pixel_right},
    {"Shift+Up", StudyCommand::pixel_up},    {"Shift+Down", StudyCommand::pixel_down},
    {"}", StudyCommand::text_down},          {"{", StudyCommand::text_up},
    {"C", StudyCommand::copy_text},          {"?", StudyCommand::show_keys},
    {"Esc", StudyCommand::leave},
};
// clang-format on

// What `?` shows: every key of study_keys, named as there.
inline constexpr const char* study_key_list =
    "  Space         play / pause\n"
    "  Right, Left   one frame forward, back (hold to repeat)\n"
    "  Up, Down      ten frames forward, back\n"
    "  PgDn, PgUp    the next part; the start of this part, or of the one before\n"
    "  Home, End     the title, the last frame\n"
    "  +, -          faster, slower: 1/16x 1/8x 1/4x 1/2x 1x 2x 4x\n"
    "  ], [          the sort replay's next step, the step before\n"
    "  F             faces: outlines, numbers, the back-face test\n"
    "  O             order: the painter's order, each face's depth\n"
    "  V             corners: rotated x, y, z, projected column and row\n"
    "  R             sort replay: the sort and the drawing, step by step\n"
    "  P             palette: the 256 DAC colours\n"
    "  X             pixel: its colour and the faces over it\n"
    "  N             numbers: the table's sines and cosines, the products\n"
    "  T             turn: the back-face test worked out, faces near edge-on\n"
    "  S             side: the corners from above, the eye, the depth sums\n"
    "  U             curves: the faces' turns and depth sums over the run\n"
    "  J, Shift+J    the next, previous frame where a face flips seen/away\n"
    "  K, Shift+K    the next, previous frame where the painter's order changes\n"
    "  G             coverage: how many faces cover each pixel, a map\n"
    "  1-8           the corner the numbers follow\n"
    "  E             experiment: none, no-sort, no-cull, nearest-first,\n"
    "                no-sort,no-cull, no-cull,nearest-first (solid part);\n"
    "                none, glenz-fill (glenz part)\n"
    "  W             with an experiment: the program's frame, or the changed one\n"
    "  Tab, Shift+Tab\n"
    "                the lesson's next chapter, the one before (--lesson)\n"
    "  Shift+Left, Shift+Right, Shift+Up, Shift+Down\n"
    "                move the pixel studied\n"
    "  }, {          the view's text a page down, up (the terminal)\n"
    "  C             copy the view's text\n"
    "  ?             this list\n"
    "  Esc           leave the study mode\n";

}  // namespace kalvorin::front_ends
