#include "front_ends/window/window_rgb_picture.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "front_ends/window/presentation.h"
#include "front_ends/window/window_screen.h"
#include "front_ends/window/x11_desktop.h"

namespace kalvorin::front_ends {

StudyPoint window_to_view(int x, int y, PixelRect window, PixelRect drawable, PixelRect placed, int view_w,
                          int view_h) {
    if (window.w <= 0 || window.h <= 0 || placed.w <= 0 || placed.h <= 0) return {x, y};
    // The window's points to the drawable's pixels, then into the picture.
    const long long px = static_cast<long long>(x) * drawable.w / window.w - placed.x;
    const long long py = static_cast<long long>(y) * drawable.h / window.h - placed.y;
    return {static_cast<int>(px * view_w / placed.w), static_cast<int>(py * view_h / placed.h)};
}

WindowRgbPicture::WindowRgbPicture(const OpenWindow& window)
    : window_(window.window),
      renderer_(window.renderer),
      format_(window.software ? window.window_format : std::uint32_t{SDL_PIXELFORMAT_ARGB8888}),
      software_(window.software),
      max_texture_(window.max_texture) {}

PixelRect WindowRgbPicture::size(int min_w, int min_h) const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    if (software_) {
        int window_w = 0, window_h = 0;
        SDL_GetWindowSize(window_, &window_w, &window_h);
        const PixelRect shown = shown_output(w, h, window_w, window_h, x11_geometry(window_));
        w = shown.w;
        h = shown.h;
    }
    return PixelRect{0, 0, std::clamp(w, min_w, std::max(min_w, max_texture_)),
                     std::clamp(h, min_h, std::max(min_h, max_texture_))};
}

void WindowRgbPicture::destroy() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    texture_w_ = texture_h_ = 0;
}

std::string WindowRgbPicture::show(const Rgb32* pixels, int w, int h) {
    const auto start = std::chrono::steady_clock::now();
    if (texture_ == nullptr || texture_w_ != w || texture_h_ != h) {
        destroy();
        texture_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (texture_ == nullptr) return std::string("the window's picture cannot be made: ") + SDL_GetError();
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        texture_w_ = w;
        texture_h_ = h;
    }
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &locked, &pitch) != 0)
        return std::string("the window's picture cannot be drawn: ") + SDL_GetError();
    const std::size_t row_bytes = static_cast<std::size_t>(w) * sizeof(Rgb32);
    auto* to = static_cast<unsigned char*>(locked);
    if (static_cast<std::size_t>(pitch) == row_bytes) {
        std::copy_n(reinterpret_cast<const unsigned char*>(pixels), row_bytes * static_cast<std::size_t>(h), to);
    } else {
        for (int y = 0; y < h; ++y)
            std::copy_n(reinterpret_cast<const unsigned char*>(pixels + static_cast<std::size_t>(y) * w), row_bytes,
                        to + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch));
    }
    SDL_UnlockTexture(texture_);
    const auto uploaded = std::chrono::steady_clock::now();
    upload.add(uploaded - start);
    copy();
    present.add(std::chrono::steady_clock::now() - uploaded);
    return {};
}

std::string WindowRgbPicture::show_again() {
    if (texture_ == nullptr) return {};
    const auto start = std::chrono::steady_clock::now();
    copy();
    present.add(std::chrono::steady_clock::now() - start);
    return {};
}

void WindowRgbPicture::copy() {
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    // One to one from the top-left corner; a picture held to the largest
    // texture is stretched over the whole drawable.
    placed_ = texture_w_ <= out_w && texture_h_ <= out_h ? PixelRect{0, 0, texture_w_, texture_h_}
                                                         : PixelRect{0, 0, out_w, out_h};
    // Only where the picture does not cover the drawable (a software
    // renderer would otherwise fill all of it first).
    if (placed_.w != out_w || placed_.h != out_h) fill_bars(renderer_, out_w, out_h, placed_);
    const SDL_Rect to{placed_.x, placed_.y, placed_.w, placed_.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
}

}  // namespace kalvorin::front_ends
