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

#include "front_ends/outputs/result.h"
#include "front_ends/video/video_file.h"
#include "pc_emulated/machine.h"

namespace kalvorin::front_ends {

enum class VideoQuality { share, lossless };

// One refresh of mode 13h, the time base of the recording: 359,200 dots of
// the 25.175 MHz clock, 1796/125875 s.
inline constexpr int video_refresh_numerator = 1796;
inline constexpr int video_refresh_denominator = 125875;
static_assert(emulated::dot_clock_hz * video_refresh_numerator ==
              emulated::dots_per_refresh * video_refresh_denominator);

// The libavcodec encoder each quality is made with.
const char* video_encoder_name(VideoQuality quality);

// Whether libavcodec has the encoder: no Error if it does, else the one
// line that says what is missing for recording to `name`.
Error video_encoder_missing(const std::string& name, VideoQuality quality, const char* encoder_name);

// What the recording's thread hands the frames to, one after the other
// (video_recording.h): the MP4's encoder below, or a stand-in.
class FrameEncoder {
public:
    virtual ~FrameEncoder() = default;

    // Whether it can work at all, told for recording to `name` before any
    // file is made.
    virtual Error missing(const std::string& name) const = 0;

    // Gets ready to write into `file`, which stays open until close().
    // Writes nothing yet.
    virtual Error open(VideoFile& file) = 0;

    // Encodes the frame shown from refresh `pts` (counted from the first
    // frame's) until the next frame's; the last one for one refresh. The
    // stamps go up.
    virtual Error encode(const std::uint8_t* pixels, const emulated::Palette& palette, std::int64_t pts) = 0;

    // Writes out what is left (with no frame encoded, nothing is written).
    virtual Error finish() = 0;

    // Whether any byte has been made.
    virtual bool started() const = 0;

    // Frees everything, writing nothing more.
    virtual void close() = 0;
};

class VideoEncoder final : public FrameEncoder {
public:
    // libavcodec's `encoder_name`, video_encoder_name(quality) when null.
    explicit VideoEncoder(VideoQuality quality, const char* encoder_name = nullptr);
    ~VideoEncoder() override;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // A libavcodec without the encoder.
    Error missing(const std::string& name) const override;

    // Sets up the encoder and the MP4 to go into `file`. A libavcodec without
    // the encoder is told here too, before anything runs.
    Error open(VideoFile& file) override;

    Error encode(const std::uint8_t* pixels, const emulated::Palette& palette, std::int64_t pts) override;

    // Drains the encoder and completes the MP4 (with no frame encoded,
    // nothing is written).
    Error finish() override;

    bool started() const override;
    void close() override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace kalvorin::front_ends
