// A picture of 32-bit pixels drawn at the size the window shows (its
// drawable's pixels, HiDPI included; the study's view is one), handed to SDL
// once per change in one streaming texture of that size, copied one to one
// and presented. The same where a graphics processor draws and where SDL's
// software renderer does (in the window's own pixel format, a plain copy).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

#include "front_ends/picture/picture.h"
#include "front_ends/run/run_stats.h"
#include "front_ends/command_line/study_options.h"
#include "front_ends/window/opening.h"

namespace kalvorin::front_ends {

class WindowRgbPicture {
public:
    explicit WindowRgbPicture(const OpenWindow& window);
    ~WindowRgbPicture() { destroy(); }
    WindowRgbPicture(const WindowRgbPicture&) = delete;
    WindowRgbPicture& operator=(const WindowRgbPicture&) = delete;

    // The size of picture to draw now: the drawable's, or where SDL's
    // software renderer draws, the part of it the X window shows (smaller
    // while it is being resized); within the largest texture and at least
    // min_w x min_h.
    PixelRect size(int min_w, int min_h) const;

    // Hands the picture (w x h pixels, row after row) to SDL, draws and
    // presents it. Returns an error message, or "".
    std::string show(const Rgb32* pixels, int w, int h);
    // Presents again what was shown last (the window was exposed).
    std::string show_again();

    // Where the last picture lies in the window's drawable (to map the pointer).
    const PixelRect& placed() const { return placed_; }

    // The textures were lost: made anew at the next show.
    void destroy();

    Cost upload;   // the pixels handed to SDL
    Cost present;  // copied into the window and presented

private:
    void copy();

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    std::uint32_t format_;
    bool software_;
    int max_texture_;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    PixelRect placed_{};
};

// Of a window drawn at `drawable` (pixels) and `window` (points, as SDL's
// pointer events have them) large, the view point under window point x,y,
// the view being view_w x view_h pixels drawn at `placed` of the drawable.
StudyPoint window_to_view(int x, int y, PixelRect window, PixelRect drawable, PixelRect placed, int view_w, int view_h);

}  // namespace kalvorin::front_ends
