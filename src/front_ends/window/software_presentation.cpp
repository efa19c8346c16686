// The picture where SDL's software renderer draws: the window scales it
// itself (software_scale.h) into a texture of the picture's size, which SDL
// only copies (presentation.h).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "front_ends/window/presentation.h"
#include "front_ends/window/software_scale.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

bool holds_pixels(const PixelRect& r) { return r.w > 0 && r.h > 0; }

// The smallest rectangle that holds both (one with no pixels holds nothing).
PixelRect unite(PixelRect a, PixelRect b) {
    if (!holds_pixels(a)) return b;
    if (!holds_pixels(b)) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

class SoftwarePresentation final : public Presentation {
public:
    SoftwarePresentation(SDL_Renderer* renderer, std::uint32_t format, PresentationCosts& costs)
        : renderer_(renderer), format_(format), costs_(costs) {}
    ~SoftwarePresentation() override { destroy(); }

    SoftwarePresentation(const SoftwarePresentation&) = delete;
    SoftwarePresentation& operator=(const SoftwarePresentation&) = delete;

    bool create() override { return true; }  // the texture is made at the picture's size when it is drawn
    void destroy() override;
    bool update(ScreenTracker& screen, const ScreenChange& change, SteadyClock::time_point looked) override;
    std::string draw(const ScreenTracker& screen, const WindowArea& area) override;
    bool draws_ahead() const override { return true; }
    std::string path_summary() const override;

private:
    // Brings scaled_ up to date for this layout. Returns an error message, or "".
    std::string scale(const ScreenTracker& screen, const WindowArea& area);

    SDL_Renderer* renderer_;
    std::uint32_t format_;  // the window's own, so that SDL's copy is a plain one
    PresentationCosts& costs_;
    SDL_Texture* scaled_ = nullptr;  // the picture's size
    SoftwareScaler scaler_;
    bool scaler_current_ = false;  // scaler_ is set up for what is shown and holds its rows
    bool scaled_graphics_ = false;
    // Mode 13h's pixels, converted into the window's own copy, which the
    // scaling reads (the text screen's are the screen tracker's).
    std::vector<Rgb32> graphics_pixels_ =
        std::vector<Rgb32>(static_cast<std::size_t>(graphics_width) * graphics_height);
    PixelRect pending_{};                       // the source pixels changed since they were last scaled (w == 0: none)
    PixelRect bars_window_{}, bars_picture_{};  // where the bars were last drawn
    PixelRect scaled_changed_{};                // the part of scaled_ written since it was last copied to the window
};

void SoftwarePresentation::destroy() {
    if (scaled_ != nullptr) SDL_DestroyTexture(scaled_);
    scaled_ = nullptr;
    scaler_current_ = false;
}

bool SoftwarePresentation::update(ScreenTracker& screen, const ScreenChange& change, SteadyClock::time_point looked) {
    if (change.graphics) {
        if (change.rows.empty()) return false;
        screen.convert_rows(change.rows,
                            graphics_pixels_.data() + static_cast<std::size_t>(change.rows.first) * graphics_width,
                            graphics_width);
        costs_.convert.add(SteadyClock::now() - looked);
        pending_ = unite(pending_, PixelRect{change.left, change.rows.first, change.right - change.left,
                                             change.rows.end - change.rows.first});
        return true;
    }
    const TextScreen::Rows rows = change.text_rows;
    if (rows.empty()) return false;
    costs_.convert.add(SteadyClock::now() - looked);
    pending_ = unite(
        pending_, PixelRect{0, rows.first * text_cell_height, text_width, (rows.end - rows.first) * text_cell_height});
    return true;
}

std::string SoftwarePresentation::scale(const ScreenTracker& screen, const WindowArea& area) {
    const int w = area.layout.picture.w, h = area.layout.picture.h;
    const int source_w = area.graphics ? graphics_width : text_width;
    const int source_h = area.graphics ? graphics_height : text_height;
    if (scaled_ != nullptr && (scaler_.output_width() != w || scaler_.output_height() != h)) {
        SDL_DestroyTexture(scaled_);
        scaled_ = nullptr;
    }
    if (scaled_ == nullptr) {
        scaled_ = SDL_CreateTexture(renderer_, format_, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (scaled_ == nullptr) return std::string("the window's picture cannot be made: ") + SDL_GetError();
        SDL_SetTextureBlendMode(scaled_, SDL_BLENDMODE_NONE);
        scaler_current_ = false;
    }
    if (!scaler_current_ || scaled_graphics_ != area.graphics || scaler_.output_width() != w ||
        scaler_.output_height() != h) {
        scaler_.configure(source_w, source_h, area.layout);
        scaler_current_ = true;
        scaled_graphics_ = area.graphics;
        pending_ = PixelRect{0, 0, source_w, source_h};
    }
    if (!holds_pixels(pending_)) return {};
    const auto start = SteadyClock::now();
    const Rgb32* source = area.graphics ? graphics_pixels_.data() : screen.text_screen().pixels();
    const PixelRect changed = scaler_.take(source, static_cast<std::size_t>(source_w), pending_);
    pending_ = {};
    if (holds_pixels(changed)) {
        const SDL_Rect rect{changed.x, changed.y, changed.w, changed.h};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(scaled_, &rect, &pixels, &pitch) != 0) {
            scaler_current_ = false;  // all of it next time
            return {};
        }
        scaler_.write(changed, static_cast<Rgb32*>(pixels), static_cast<std::size_t>(pitch) / sizeof(Rgb32));
        SDL_UnlockTexture(scaled_);
        scaled_changed_ = unite(scaled_changed_, changed);
    }
    costs_.scale.add(SteadyClock::now() - start);
    return {};
}

std::string SoftwarePresentation::draw(const ScreenTracker& screen, const WindowArea& area) {
    if (std::string error = scale(screen, area); !error.empty()) return error;
    // SDL's software renderer draws into the window's own image, which keeps
    // what was drawn from one present to the next until the window changes
    // (resized, exposed: `whole`). The bars are drawn only then, and
    // otherwise only the part of the picture that changed is copied.
    const PixelRect& picture = area.layout.picture;
    const PixelRect window_rect{0, 0, area.window_w, area.window_h};
    if (area.whole || !(bars_window_ == window_rect) || !(bars_picture_ == picture)) {
        fill_bars(renderer_, area.window_w, area.window_h, picture);
        bars_window_ = window_rect;
        bars_picture_ = picture;
        const SDL_Rect to{picture.x, picture.y, picture.w, picture.h};
        SDL_RenderCopy(renderer_, scaled_, nullptr, &to);
    } else if (holds_pixels(scaled_changed_)) {
        // On whole 16 bytes, where SDL copies with SSE.
        const int left = scaled_changed_.x & ~3;
        const int right = std::min((scaled_changed_.x + scaled_changed_.w + 3) & ~3, picture.w);
        const SDL_Rect from{left, scaled_changed_.y, right - left, scaled_changed_.h};
        const SDL_Rect to{picture.x + from.x, picture.y + from.y, from.w, from.h};
        SDL_RenderCopy(renderer_, scaled_, &from, &to);
    }
    scaled_changed_ = {};
    return {};
}

std::string SoftwarePresentation::path_summary() const {
    char text[192];
    std::snprintf(text, sizeof text,
                  "scaled by the window itself (software path) %.4f ms mean (%.4f max), %llu frames drawn "
                  "ahead of their refresh %.4f ms mean",
                  costs_.scale.mean_ms(), costs_.scale.max_ms(), static_cast<unsigned long long>(costs_.ahead.count),
                  costs_.ahead.mean_ms());
    return text;
}

}  // namespace

std::unique_ptr<Presentation> make_software_presentation(SDL_Renderer* renderer, std::uint32_t format,
                                                         PresentationCosts& costs) {
    return std::make_unique<SoftwarePresentation>(renderer, format, costs);
}

}  // namespace kalvorin::front_ends
