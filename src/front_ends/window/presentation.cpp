// What the window's two presentations share.
#include "front_ends/window/presentation.h"

namespace kalvorin::front_ends {

// Top and bottom bars span the window, the side bars only the picture's height, so none overlap. A
// 960x600 picture at (20, 50) in a 1000x700 window leaves bars 50 high and 20 wide.
void fill_bars(SDL_Renderer* renderer, int window_w, int window_h, const PixelRect& picture) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    const SDL_Rect bars[4] = {
        {0, 0, window_w, picture.y},
        {0, picture.y + picture.h, window_w, window_h - picture.y - picture.h},
        {0, picture.y, picture.x, picture.h},
        {picture.x + picture.w, picture.y, window_w - picture.x - picture.w, picture.h},
    };
    // A picture that reaches an edge leaves an empty bar there, which is skipped.
    for (const SDL_Rect& bar : bars)
        if (bar.w > 0 && bar.h > 0) SDL_RenderFillRect(renderer, &bar);
}

}  // namespace kalvorin::front_ends
