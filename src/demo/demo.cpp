// The main routine. It reads like the run it performs: the title screen, one
// key, the solid part until a key, one key, the glenz part until a key, one
// key, and back to text mode.
#include "demo/demo.h"

#include "display/surface.h"
#include "display/video.h"
#include "geometry/int16.h"
#include "geometry/trig.h"
#include "pc/pc.h"
#include "scene/cube.h"
#include "scene/faces.h"

namespace kalvorin {

std::int16_t angle_x;
std::int16_t angle_y;
std::int16_t angle_z;

namespace {

// Keeps a stepped angle within 0-359.
std::int16_t step_angle(std::int16_t angle, std::int16_t step) {
    const std::int16_t next = add16(angle, step);
    return next >= 360 ? sub16(next, 360) : next;
}

// One frame's work before the faces are drawn: rotate with the angles as they
// stand, step them for the next frame, clear the back buffer, project.
void prepare_frame() {
    rotate_model(angle_x, angle_y, angle_z);
    advance_angles();
    clear_surface(0, back_surface);
    project_model();
}

// The frame is finished: show it at the start of the next retrace.
void show_frame() {
    wait_vertical_retrace();
    present_surface(back_surface, display_memory);
}

}  // namespace

void advance_angles() {
    angle_x = step_angle(angle_x, 2);
    angle_y = step_angle(angle_y, 4);
    angle_z = step_angle(angle_z, 1);
}

void write_title() {
    pc::console_clear();
    pc::console_write_line("      ****************************************************************");
    pc::console_write_line("      *                                                              *");
    pc::console_write_line("      *                           KALVORIN                           *");
    pc::console_write_line("      *                        by : Orvandelle                       *");
    pc::console_write_line("      *                                                              *");
    pc::console_write_line("      ****************************************************************");
    pc::console_write_line("");
    pc::console_write_line("");
    pc::console_write_line("      Hiya! ");
    pc::console_write_line("      Welcome to the Vantroke Programming Tips #3");
    pc::console_write_line("      This one is on 3D objects - starting out with the basics of 3D");
    pc::console_write_line("      programming.");
    pc::console_write_line("");
    pc::console_write_line("      This small demo contains two small parts. The first is a demo ");
    pc::console_write_line("      of the theory on face sorting and hidden face removal we learned");
    pc::console_write_line("      in the textfile.");
    pc::console_write_line("      The other part is a demo of the glenzing effect.");
    pc::console_write_line("      Press any key to change from the first to the second part..");
    pc::console_write_line("");
    pc::console_write_line("      Hit any key to start.....");
}

void run_demo() {
    write_title();
    pc::read_key();

    set_video_mode(mode_graphics_320x200);
    allocate_back_buffer(back_buffer, back_surface);
    build_trig_table();
    init_cube();
    clear_surface(0, display_memory);
    angle_x = start_angle_x;
    angle_y = start_angle_y;
    angle_z = start_angle_z;

    // The solid part: faces in depth order, back faces removed.
    do {
        prepare_frame();
        sort_faces();
        draw_solid_faces(back_surface);
        show_frame();
    } while (!pc::key_pressed());
    pc::read_key();

    // The glenz part: every face added into the black-to-magenta ramp.
    load_glenz_palette();
    do {
        prepare_frame();
        draw_glenz_faces(back_surface);
        show_frame();
    } while (!pc::key_pressed());
    pc::read_key();

    release_back_buffer(back_buffer);
    set_video_mode(mode_text_80x25);
}

}  // namespace kalvorin
