// An MP4 of the recording read back with libavformat and libavcodec: what
// its stream says (time base, rate, aspect, length, colours) and its frames
// as 8-bit RGB. The share copy's Y'CbCr is brought back to RGB here by the
// BT.601 limited-range formulas in floating point (each colour sample
// standing for its 2x2 block), not by libswscale, which made it; or, as a
// player would, by libswscale with the flags given (convert_as_player).
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <string>
#include <vector>

namespace kalvorin::testing {

struct VideoStreamFacts {
    std::string codec;  // the decoder's name
    int width = 0, height = 0;
    AVRational time_base{0, 1};
    AVRational average_rate{0, 1};
    AVRational stream_aspect{0, 1};  // the container's sample aspect ratio
    AVRational codec_aspect{0, 1};   // the H.264 stream's
    std::int64_t duration = 0;       // in time_base
    std::int64_t frames = 0;         // as the container counts them (0: not said)
    AVPixelFormat pixel_format = AV_PIX_FMT_NONE;
    AVColorSpace colour_space = AVCOL_SPC_UNSPECIFIED;
    AVColorRange colour_range = AVCOL_RANGE_UNSPECIFIED;
};

struct DecodedFrame {
    std::int64_t pts = 0;       // in the stream's time base
    std::int64_t duration = 0;  // of its packet, in the stream's time base
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row after row
};

class DecodedVideo {
public:
    DecodedVideo() = default;
    ~DecodedVideo();
    DecodedVideo(const DecodedVideo&) = delete;
    DecodedVideo& operator=(const DecodedVideo&) = delete;

    // Opens a file, or "pipe:N" for descriptor N. Returns an error or "".
    std::string open(const std::string& url);
    const VideoStreamFacts& facts() const { return facts_; }

    // The next frame in presentation order; false at the end or on an error
    // (error() then says it). With `pictures` false, its time only.
    bool next(DecodedFrame& frame, bool pictures = true);
    const std::string& error() const { return error_; }

    // From now on, brings the pictures to RGB by libswscale with `sws_flags`
    // (SWS_BICUBIC: ffmpeg's default conversion), by the BT.601 limited-range
    // matrix the file states.
    void convert_as_player(int sws_flags) { player_flags_ = sws_flags; }

private:
    bool to_rgb(const AVFrame* picture, DecodedFrame& frame);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* picture_ = nullptr;
    int stream_ = -1;
    bool draining_ = false;
    int player_flags_ = 0;
    VideoStreamFacts facts_;
    std::string error_;
};

// How alike two RGB pictures of the same size are: the peak signal-to-noise
// ratio in dB (infinity when equal), and the share of pixels whose every
// component is within `tolerance` of the other's.
struct Likeness {
    double psnr = 0;
    double share_within = 0;
};
Likeness compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance);

// An RGB picture enlarged `factor` times by repeating each pixel.
std::vector<std::uint8_t> enlarged(const std::vector<std::uint8_t>& rgb, int width, int height, int factor);

}  // namespace kalvorin::testing
