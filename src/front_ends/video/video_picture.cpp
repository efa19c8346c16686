#include "front_ends/video/video_picture.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

namespace {

constexpr int frame_width = 320, frame_height = 200;

}  // namespace

VideoPictureSize video_picture_size(VideoPictureKind kind) {
    return kind == VideoPictureKind::enlarged_yuv420 ? VideoPictureSize{4 * frame_width, 4 * frame_height}
                                                     : VideoPictureSize{frame_width, frame_height};
}

struct VideoPictureMaker::State {
    VideoPictureKind kind;
    SwsContext* context = nullptr;
};

namespace {

bool aligned(const void* p, int row_bytes) {
    return p != nullptr && reinterpret_cast<std::uintptr_t>(p) % video_plane_alignment == 0 &&
           row_bytes % video_plane_alignment == 0;
}

// Whether `out` holds a picture of this kind, as make() needs it.
bool fits(VideoPictureKind kind, const VideoPlanes& out) {
    const VideoPictureSize size = video_picture_size(kind);
    if (kind == VideoPictureKind::rgb24)
        return aligned(out.data[0], out.row_bytes[0]) && out.row_bytes[0] >= 3 * size.width;
    if (!aligned(out.data[0], out.row_bytes[0]) || out.row_bytes[0] < size.width) return false;
    for (int plane : {1, 2})
        if (!aligned(out.data[plane], out.row_bytes[plane]) || out.row_bytes[plane] < size.width / 2) return false;
    return true;
}

}  // namespace

VideoPictureMaker::VideoPictureMaker(VideoPictureKind kind) : state_(std::make_unique<State>()) {
    state_->kind = kind;
    const VideoPictureSize size = video_picture_size(kind);
    const AVPixelFormat target = kind == VideoPictureKind::enlarged_yuv420 ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
    // Nearest neighbour: each pixel of the frame becomes a 4x4 block, and
    // the colour samples, one per 2x2 block, are taken from within it.
    // libswscale brings a palette's colours to Y'CbCr as BT.601, limited range.
    state_->context = sws_getContext(frame_width, frame_height, AV_PIX_FMT_PAL8, size.width, size.height, target,
                                     SWS_POINT, nullptr, nullptr, nullptr);
}

VideoPictureMaker::~VideoPictureMaker() { sws_freeContext(state_->context); }

bool VideoPictureMaker::ready() const { return state_->context != nullptr; }

bool VideoPictureMaker::make(const std::uint8_t* pixels, const Palette& palette, const VideoPlanes& out) {
    if (state_->context == nullptr || pixels == nullptr || !fits(state_->kind, out)) return false;
    // libswscale's palette: 0xAARRGGBB in the machine's byte order.
    std::uint32_t colours[256];
    for (std::size_t i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(dac_to_8bit(palette[i].red)) << 16 |
                     static_cast<std::uint32_t>(dac_to_8bit(palette[i].green)) << 8 | dac_to_8bit(palette[i].blue);
    const std::uint8_t* source[4] = {pixels, reinterpret_cast<const std::uint8_t*>(colours), nullptr, nullptr};
    const int source_row_bytes[4] = {frame_width, 0, 0, 0};
    std::uint8_t* target[4] = {out.data[0], out.data[1], out.data[2], nullptr};
    const int target_row_bytes[4] = {out.row_bytes[0], out.row_bytes[1], out.row_bytes[2], 0};
    return sws_scale(state_->context, source, source_row_bytes, 0, frame_height, target, target_row_bytes) ==
           video_picture_size(state_->kind).height;
}

}  // namespace kalvorin::front_ends
