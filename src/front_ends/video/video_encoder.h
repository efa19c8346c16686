// The recording's H.264 in MP4, with libavcodec and libavformat.
//
// The share copy: 1280x800 (each pixel a 4x4 block), 4:2:0, libx264 at
// constant quality 12, where no colour error shows. The lossless copy:
// 320x200 RGB, libx264rgb at quantiser 0, which gives back every pixel. Both
// have a sample aspect ratio of 5:6, so players show them 4:3, and the time
// base of one refresh (1796/125875 s): a frame's time stamp counts refreshes
// and the track's timescale is 125875. A file is an MP4 with its index in
// front; what is written straight (standard output, a pipe, a device) is a
// fragmented MP4, a fragment from each key frame, that a player reads as it
// comes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc_emulated/machine.h"
#include "front_ends/video/video_file.h"

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

enum class VideoQuality { share, lossless };

// One refresh of mode 13h, the time base of the recording: 359,200 dots of
// the 25.175 MHz clock, 1796/125875 s.
inline constexpr int video_refresh_numerator = 1796;
inline constexpr int video_refresh_denominator = 125875;
static_assert(dot_clock_hz * video_refresh_numerator == dots_per_refresh * video_refresh_denominator);

// The libavcodec encoder each quality is made with.
const char* video_encoder_name(VideoQuality quality);

// Whether libavcodec has the encoder: "" if it does, else the one line that
// says what is missing for recording to `name`.
std::string video_encoder_missing(const std::string& name, VideoQuality quality, const char* encoder_name);

class VideoEncoder {
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // Sets up the encoder (libavcodec's `encoder_name`, normally
    // video_encoder_name(quality)) and the MP4 to go into `file`, which stays
    // open until close(). Writes nothing yet. Returns an error message or "":
    // a libavcodec without the encoder is told here, before anything runs.
    [[nodiscard]] std::string open(VideoQuality quality, VideoFile& file, const char* encoder_name);

    // Encodes the frame shown from refresh `pts` (counted from the first
    // frame's) until the next frame's; the last one for one refresh. The
    // stamps go up. Returns an error message or "".
    [[nodiscard]] std::string encode(const std::uint8_t* pixels, const Palette& palette, std::int64_t pts);

    // Drains the encoder and completes the MP4 (with no frame encoded,
    // nothing is written). Returns an error message or "".
    [[nodiscard]] std::string finish();

    // Whether any byte of the MP4 has been made.
    bool started() const;

    // Frees everything, writing nothing more.
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kalvorin::front_ends
