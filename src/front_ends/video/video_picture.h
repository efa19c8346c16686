// A presented frame as the picture a video encoder takes, made by libswscale:
// for the share copy, every pixel enlarged to 4x4 (nearest neighbour, 1280x800)
// and then brought to 4:2:0 (BT.601, limited range), so that each 2x2 block
// of colour samples lies inside one pixel of the frame; for the lossless copy,
// the frame's own 320x200 pixels as RGB, each 6-bit DAC value v as
// round(v * 255 / 63).
#pragma once

#include <cstdint>
#include <memory>

#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

enum class VideoPictureKind {
    enlarged_yuv420,  // 1280x800: planes Y, Cb, Cr (Cb and Cr 640x400)
    rgb24,            // 320x200: one plane, R, G, B for each pixel
};

struct VideoPictureSize {
    int width, height;
};
VideoPictureSize video_picture_size(VideoPictureKind kind);

// Where a picture goes: up to three planes, each with its bytes a row. Each
// plane starts on a multiple of 32 bytes and so does each row, as libav's
// frames are laid out (libswscale's vector code works in 32-byte steps).
inline constexpr int video_plane_alignment = 32;
struct VideoPlanes {
    std::uint8_t* data[3] = {nullptr, nullptr, nullptr};
    int row_bytes[3] = {0, 0, 0};
};

class VideoPictureMaker {
public:
    explicit VideoPictureMaker(VideoPictureKind kind);
    ~VideoPictureMaker();
    VideoPictureMaker(const VideoPictureMaker&) = delete;
    VideoPictureMaker& operator=(const VideoPictureMaker&) = delete;

    // Whether libswscale took the conversion (it refuses nothing it has).
    bool ready() const;

    // Makes the picture of 320x200 colour indices shown through `palette`.
    // The planes hold video_picture_size(kind) (Cb and Cr half as wide and
    // half as high for enlarged_yuv420): `row_bytes` at least a row, and
    // `out` aligned as above. Returns false, writing nothing, for planes
    // that are not.
    bool make(const std::uint8_t* pixels, const emulated::Palette& palette, const VideoPlanes& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kalvorin::front_ends
