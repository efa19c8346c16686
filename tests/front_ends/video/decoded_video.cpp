#include "front_ends/video/decoded_video.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalvorin::testing {

namespace {

// av_strerror writes a generic text even for a code it does not know, so its result needs no
// check.
std::string said(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

// Each of these calls accepts a null pointer, so an object never opened, or one whose open()
// stopped halfway, is released the same way.
DecodedVideo::~DecodedVideo() {
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&codec_);
    avformat_close_input(&format_);
}

std::string DecodedVideo::open(const std::string& url) {
    // The log level belongs to the whole process, not to this object; failures are reported
    // through the returned text instead.
    av_log_set_level(AV_LOG_QUIET);
    if (const int opened = avformat_open_input(&format_, url.c_str(), nullptr, nullptr); opened < 0)
        return error_ = "cannot open " + url + ": " + said(opened);
    if (const int found = avformat_find_stream_info(format_, nullptr); found < 0)
        return error_ = "no stream information: " + said(found);
    const AVCodec* decoder = nullptr;
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream_ < 0 || decoder == nullptr) return error_ = "no video stream";
    const AVStream* stream = format_->streams[stream_];
    codec_ = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec_, stream->codecpar);
    // Tells the decoder the unit of the packets' timestamps, which next() passes on in the
    // stream's time base.
    codec_->pkt_timebase = stream->time_base;
    codec_->thread_count = 0;  // as many as there are cores
    if (const int opened = avcodec_open2(codec_, decoder, nullptr); opened < 0)
        return error_ = "cannot open the decoder: " + said(opened);
    packet_ = av_packet_alloc();
    picture_ = av_frame_alloc();
    facts_.codec = decoder->name;
    facts_.width = stream->codecpar->width;
    facts_.height = stream->codecpar->height;
    facts_.time_base = stream->time_base;
    facts_.average_rate = stream->avg_frame_rate;
    facts_.stream_aspect = stream->sample_aspect_ratio;
    facts_.codec_aspect = stream->codecpar->sample_aspect_ratio;
    facts_.duration = stream->duration;
    facts_.frames = stream->nb_frames;
    facts_.pixel_format = static_cast<AVPixelFormat>(stream->codecpar->format);
    facts_.colour_space = stream->codecpar->color_space;
    facts_.colour_range = stream->codecpar->color_range;
    return {};
}

// Asks the decoder for a frame before reading on, since one packet may release several frames or
// none. EAGAIN means it wants more input, and only then is a packet read.
bool DecodedVideo::next(DecodedFrame& frame, bool pictures) {
    for (;;) {
        const int received = avcodec_receive_frame(codec_, picture_);
        if (received == 0) {
            frame.pts = picture_->best_effort_timestamp;
            frame.duration = picture_->pkt_duration;
            // The conversion reads the planes, so it comes before the unref. With `pictures` false
            // the frame's width, height and rgb keep what they held before.
            const bool ok = !pictures || to_rgb(picture_, frame);
            av_frame_unref(picture_);
            return ok;
        }
        if (received == AVERROR_EOF) return false;
        if (received != AVERROR(EAGAIN)) {
            error_ = "decoding: " + said(received);
            return false;
        }
        if (draining_) return false;
        const int read = av_read_frame(format_, packet_);
        if (read == AVERROR_EOF) {
            // A null packet starts the drain: frames the decoder still holds, for reordering or in
            // its threads, come out on the following turns until AVERROR_EOF. Without it the last
            // frames would be lost.
            draining_ = true;
            avcodec_send_packet(codec_, nullptr);
            continue;
        }
        if (read < 0) {
            error_ = "reading: " + said(read);
            return false;
        }
        // Packets of other streams, such as sound, are dropped; each packet read is unreferenced
        // before the next read reuses packet_.
        if (packet_->stream_index == stream_) {
            if (const int sent = avcodec_send_packet(codec_, packet_); sent < 0) {
                error_ = "decoding: " + said(sent);
                av_packet_unref(packet_);
                return false;
            }
        }
        av_packet_unref(packet_);
    }
}

bool DecodedVideo::to_rgb(const AVFrame* picture, DecodedFrame& frame) {
    const int w = picture->width, h = picture->height;
    frame.width = w;
    frame.height = h;
    frame.rgb.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3, 0);
    const auto at = [&](int plane, int x, int y) { return picture->data[plane][y * picture->linesize[plane] + x]; };
    if (picture->format == AV_PIX_FMT_GBRP) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                p[0] = at(2, x, y);
                p[1] = at(0, x, y);
                p[2] = at(1, x, y);
            }
        return true;
    }
    if (picture->format == AV_PIX_FMT_YUV420P && player_flags_ != 0) {
        SwsContext* sws =
            sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_RGB24, player_flags_, nullptr, nullptr, nullptr);
        if (sws == nullptr) {
            error_ = "libswscale took no conversion to RGB";
            return false;
        }
        const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
        sws_setColorspaceDetails(sws, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
        std::uint8_t* planes[4] = {frame.rgb.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {w * 3, 0, 0, 0};
        const int rows = sws_scale(sws, picture->data, picture->linesize, 0, h, planes, strides);
        sws_freeContext(sws);
        return rows == h;
    }
    if (picture->format != AV_PIX_FMT_YUV420P) {
        error_ =
            std::string("unexpected pixel format ") + av_get_pix_fmt_name(static_cast<AVPixelFormat>(picture->format));
        return false;
    }
    // BT.601, limited range: Y' 16-235, Cb and Cr 16-240 about 128. Each
    // term is tabled once, worked out in floating point and kept with 16
    // fraction bits; the sum is rounded to nearest.
    constexpr double one = 1 << 16;
    std::int32_t luma[256], red_cr[256], green_cb[256], green_cr[256], blue_cb[256];
    for (int v = 0; v < 256; ++v) {
        const double chroma = (v - 128) * 255.0 / 224;
        luma[v] = static_cast<std::int32_t>(std::lround((v - 16) * 255.0 / 219 * one + one / 2));
        red_cr[v] = static_cast<std::int32_t>(std::lround(1.402 * chroma * one));
        green_cb[v] = static_cast<std::int32_t>(std::lround(-0.344136 * chroma * one));
        green_cr[v] = static_cast<std::int32_t>(std::lround(-0.714136 * chroma * one));
        blue_cb[v] = static_cast<std::int32_t>(std::lround(1.772 * chroma * one));
    }
    const auto to_byte = [](std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v >> 16, 0, 255)); };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* ys = picture->data[0] + y * picture->linesize[0];
        const std::uint8_t* cbs = picture->data[1] + (y / 2) * picture->linesize[1];
        const std::uint8_t* crs = picture->data[2] + (y / 2) * picture->linesize[2];
        std::uint8_t* p = &frame.rgb[static_cast<std::size_t>(y) * w * 3];
        for (int x = 0; x < w; ++x, p += 3) {
            const std::int32_t l = luma[ys[x]];
            const int cb = cbs[x / 2], cr = crs[x / 2];
            p[0] = to_byte(l + red_cr[cr]);
            p[1] = to_byte(l + green_cb[cb] + green_cr[cr]);
            p[2] = to_byte(l + blue_cb[cb]);
        }
    }
    return true;
}

Likeness compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance) {
    std::uint64_t squares = 0;
    std::size_t close = 0;
    // Whole pixels of the shorter picture only; bytes beyond that are not compared.
    const std::size_t n = std::min(a.size(), b.size()) / 3 * 3;
    for (std::size_t i = 0; i < n; i += 3) {
        int worst = 0;
        for (std::size_t c = i; c < i + 3; ++c) {
            const int d = std::abs(int{a[c]} - int{b[c]});
            squares += static_cast<std::uint64_t>(d * d);
            worst = std::max(worst, d);
        }
        close += worst <= tolerance;
    }
    Likeness likeness;
    // The mean is over components, the share over pixels. Two pixels differing by 10 in one
    // component give 10 * log10(65025 * 6 / 100), about 35.9 dB, and with tolerance 5 a share of
    // 0.5. Empty input gives infinity and a share of 0.
    likeness.psnr = squares == 0
                        ? std::numeric_limits<double>::infinity()
                        : 10 * std::log10(255.0 * 255.0 * static_cast<double>(n) / static_cast<double>(squares));
    likeness.share_within = n == 0 ? 0 : static_cast<double>(close) / static_cast<double>(n / 3);
    return likeness;
}

std::vector<std::uint8_t> enlarged(const std::vector<std::uint8_t>& rgb, int width, int height, int factor) {
    const std::size_t row = static_cast<std::size_t>(width) * factor * 3;
    std::vector<std::uint8_t> out(row * height * factor);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* first = &out[static_cast<std::size_t>(y) * factor * row];
        std::uint8_t* p = first;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t* source = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            for (int copy = 0; copy < factor; ++copy, p += 3) std::copy(source, source + 3, p);
        }
        // The widened row is built once, then copied below itself factor - 1 times. At width 2 and
        // factor 3 a row is 18 bytes, and the copies start at 18 and 36.
        for (int copy = 1; copy < factor; ++copy) std::copy(first, first + row, first + copy * row);
    }
    return out;
}

}  // namespace kalvorin::testing
