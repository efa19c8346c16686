// The picture where a graphics processor draws: SDL's textures and its
// renderer's scaling (presentation.h).
#include <cstdio>

#include "front_ends/window/presentation.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

// Pixels go from update() into the texture of the current mode, and draw() copies that texture to
// the window, by way of enlarged_ where the layout is smooth. The flag enlarged_current_ ties the
// two together: whatever changes the source or empties the target clears it, and the next smooth
// draw then redoes the first pass.
class GpuPresentation final : public Presentation {
public:
    GpuPresentation(SDL_Renderer* renderer, bool targets, PresentationCosts& costs)
        : renderer_(renderer), targets_(targets), costs_(costs) {}
    ~GpuPresentation() override { destroy(); }

    GpuPresentation(const GpuPresentation&) = delete;
    GpuPresentation& operator=(const GpuPresentation&) = delete;

    bool create() override;
    void destroy() override;
    bool update(ScreenTracker& screen, const ScreenChange& change, SteadyClock::time_point looked) override;
    std::string draw(const ScreenTracker& screen, const WindowArea& area) override;
    void targets_reset() override { enlarged_current_ = false; }
    bool draws_ahead() const override { return false; }
    std::string path_summary() const override;

private:
    // The enlarged source (the nearest-neighbour pass) for this layout, or
    // nullptr where there is none.
    SDL_Texture* enlarged(SDL_Texture* source, const WindowArea& area);

    SDL_Renderer* renderer_;
    bool targets_;  // render targets are supported
    PresentationCosts& costs_;
    SDL_Texture* graphics_texture_ = nullptr;  // 320x200
    SDL_Texture* text_texture_ = nullptr;      // 720x400
    SDL_Texture* enlarged_ = nullptr;          // the nearest-neighbour pass
    int enlarged_w_ = 0, enlarged_h_ = 0;
    bool enlarged_graphics_ = false;
    bool enlarged_current_ = false;  // holds the current texture's pixels
};

bool GpuPresentation::create() {
    graphics_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          graphics_width, graphics_height);
    text_texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, text_width, text_height);
    // A failure may leave one of the two made; destroy() copes with that, as it skips null
    // pointers.
    if (graphics_texture_ == nullptr || text_texture_ == nullptr) return false;
    // Every pixel is opaque: copied, never blended (a texture with an alpha
    // channel is blended by default, which costs a software renderer most of
    // its time).
    for (SDL_Texture* texture : {graphics_texture_, text_texture_}) {
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    enlarged_current_ = false;
    return true;
}

void GpuPresentation::destroy() {
    // Each pointer is nulled, so that the destructor can run after an explicit destroy() without
    // freeing a texture twice.
    for (SDL_Texture** texture : {&graphics_texture_, &text_texture_, &enlarged_}) {
        if (*texture != nullptr) SDL_DestroyTexture(*texture);
        *texture = nullptr;
    }
    enlarged_w_ = enlarged_h_ = 0;
}

bool GpuPresentation::update(ScreenTracker& screen, const ScreenChange& change, SteadyClock::time_point looked) {
    // Cleared ahead of the early returns below, so that a mode change counts even when no row came
    // with it.
    if (change.mode_changed) enlarged_current_ = false;
    if (change.graphics) {
        // Only the band of rows that changed is converted and handed over,
        // unless the colours changed.
        if (change.rows.empty()) return false;
        // The end row is exclusive: rows 10 to 14 give a band at y 10, 4 rows high.
        const SDL_Rect rect{0, change.rows.first, graphics_width, change.rows.end - change.rows.first};
        void* pixels = nullptr;
        int pitch = 0;
        // The lock gives the address of the band's first row, not the texture's, and its old
        // contents are not to be relied on: every row of the band must be written. The pitch is in
        // bytes, hence the division below.
        if (SDL_LockTexture(graphics_texture_, &rect, &pixels, &pitch) != 0) {
            screen.invalidate();  // all of it next time
            return false;
        }
        screen.convert_rows(change.rows, static_cast<Rgb32*>(pixels), static_cast<std::size_t>(pitch) / sizeof(Rgb32));
        const auto converted = SteadyClock::now();
        SDL_UnlockTexture(graphics_texture_);
        costs_.convert.add(converted - looked);
        costs_.handover.add(SteadyClock::now() - converted);
    } else {
        const TextScreen::Rows rows = change.text_rows;
        if (rows.empty()) return false;
        // The text screen's pixels are already drawn by now, so the time since the look counts as
        // conversion and only the copy as handover.
        const auto converted = SteadyClock::now();
        const SDL_Rect band{0, rows.first * text_cell_height, text_width, (rows.end - rows.first) * text_cell_height};
        // The source starts at the band's first pixel row, and the pitch passed is in bytes.
        SDL_UpdateTexture(text_texture_, &band,
                          screen.text_screen().pixels() + static_cast<std::size_t>(band.y) * text_width,
                          text_width * static_cast<int>(sizeof(Rgb32)));
        costs_.convert.add(converted - looked);
        costs_.handover.add(SteadyClock::now() - converted);
    }
    enlarged_current_ = false;
    return true;
}

// The target has the mode's size times the prescale factors: 320x200 at 3 by 3 gives 960x600. It
// is made anew only when that size changes, and filled again only when its pixels are stale or
// came from the other mode.
SDL_Texture* GpuPresentation::enlarged(SDL_Texture* source, const WindowArea& area) {
    if (!area.layout.smooth || !targets_) return nullptr;
    const int w = (area.graphics ? graphics_width : text_width) * area.layout.prescale_x;
    const int h = (area.graphics ? graphics_height : text_height) * area.layout.prescale_y;
    if (enlarged_ == nullptr || enlarged_w_ != w || enlarged_h_ != h) {
        if (enlarged_ != nullptr) SDL_DestroyTexture(enlarged_);
        enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        enlarged_w_ = w;
        enlarged_h_ = h;
        enlarged_current_ = false;
        if (enlarged_ != nullptr) {
            // Linear here, while the sources are nearest: the first pass keeps hard pixel edges,
            // and only the final fit to the picture's size is smoothed.
            SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
            SDL_SetTextureBlendMode(enlarged_, SDL_BLENDMODE_NONE);
        }
    }
    if (enlarged_ == nullptr) return nullptr;
    if (!enlarged_current_ || enlarged_graphics_ != area.graphics) {
        SDL_SetRenderTarget(renderer_, enlarged_);
        SDL_RenderCopy(renderer_, source, nullptr, nullptr);
        // Back to the window, or the bars and the picture would be drawn into the texture.
        SDL_SetRenderTarget(renderer_, nullptr);
        enlarged_current_ = true;
        enlarged_graphics_ = area.graphics;
    }
    return enlarged_;
}

std::string GpuPresentation::draw(const ScreenTracker&, const WindowArea& area) {
    SDL_Texture* source = area.graphics ? graphics_texture_ : text_texture_;
    SDL_Texture* drawn = enlarged(source, area);
    // With no smoothing wanted, no target support or no target made, the source itself is
    // stretched, with nearest-neighbour sampling.
    if (drawn == nullptr) drawn = source;
    const PixelRect& picture = area.layout.picture;
    fill_bars(renderer_, area.window_w, area.window_h, picture);
    const SDL_Rect to{picture.x, picture.y, picture.w, picture.h};
    SDL_RenderCopy(renderer_, drawn, nullptr, &to);
    return {};
}

std::string GpuPresentation::path_summary() const {
    char text[96];
    std::snprintf(text, sizeof text, "handed to SDL, which scales, %.4f ms mean (%.4f max)", costs_.handover.mean_ms(),
                  costs_.handover.max_ms());
    return text;
}

}  // namespace

// The renderer and the costs are borrowed: the costs must outlive the presentation, and its
// textures belong to that renderer.
std::unique_ptr<Presentation> make_gpu_presentation(SDL_Renderer* renderer, bool targets, PresentationCosts& costs) {
    return std::make_unique<GpuPresentation>(renderer, targets, costs);
}

}  // namespace kalvorin::front_ends
