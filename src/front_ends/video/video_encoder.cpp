#include "front_ends/video/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "front_ends/outputs/output_file.h"
#include "front_ends/video/video_picture.h"

namespace kalvorin::front_ends {

namespace {

using emulated::Palette;

constexpr AVRational refresh{video_refresh_numerator, video_refresh_denominator};
// 320x200 on a 4:3 screen: a pixel is 5/6 as wide as it is high.
constexpr AVRational pixel_aspect{5, 6};
constexpr int io_buffer_bytes = 1 << 16;

std::string libav_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The MP4's bytes go to the file's descriptor; a failed write keeps the
// system's reason for the message.
struct Sink {
    int fd = -1;
    int write_errno = 0;
};

int write_bytes(void* opaque, std::uint8_t* data, int size) {
    Sink& sink = *static_cast<Sink*>(opaque);
    int done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink.fd, data + done, static_cast<std::size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (sink.write_errno == 0) sink.write_errno = n < 0 ? errno : EIO;
            return AVERROR(sink.write_errno);
        }
        done += static_cast<int>(n);
    }
    return size;
}

std::int64_t seek_bytes(void* opaque, std::int64_t offset, int whence) {
    const Sink& sink = *static_cast<const Sink*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(sink.fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(sink.fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

}  // namespace

const char* video_encoder_name(VideoQuality quality) {
    return quality == VideoQuality::share ? "libx264" : "libx264rgb";
}

Error video_encoder_missing(const std::string& name, VideoQuality quality, const char* encoder_name) {
    if (avcodec_find_encoder_by_name(encoder_name) != nullptr) return {};
    const std::string what = quality == VideoQuality::share ? "H.264" : "lossless RGB H.264 (--lossless)";
    return Error("cannot record " + (name == "-" ? std::string("to standard output") : "'" + name + "'") +
                 ": this libavcodec has no " + encoder_name + " encoder, which " + what + " needs");
}

struct VideoEncoder::State {
    VideoQuality quality = VideoQuality::share;
    const char* encoder_name = nullptr;
    VideoFile* file = nullptr;
    Sink sink;
    AVCodecContext* codec = nullptr;
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::unique_ptr<VideoPictureMaker> maker;
    bool header_written = false;

    Error fail(const std::string& what, int code) {
        if (sink.write_errno != 0) return cannot_write(file->name(), std::strerror(sink.write_errno));
        return cannot_write(file->name(), what + ": " + libav_message(code));
    }

    Error open_codec(const AVCodec* encoder);
    Error open_format();
    Error write_header();
    Error send(AVFrame* picture);
};

Error VideoEncoder::State::open_codec(const AVCodec* encoder) {
    codec = avcodec_alloc_context3(encoder);
    if (codec == nullptr) return fail("the encoder", AVERROR(ENOMEM));
    const bool share = quality == VideoQuality::share;
    const VideoPictureSize size =
        video_picture_size(share ? VideoPictureKind::enlarged_yuv420 : VideoPictureKind::rgb24);
    codec->width = size.width;
    codec->height = size.height;
    codec->time_base = refresh;
    codec->framerate = av_inv_q(refresh);
    codec->sample_aspect_ratio = pixel_aspect;
    codec->pix_fmt = share ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGB24;
    // What the pictures are: Y'CbCr as libswscale makes it from a palette
    // (BT.601, limited range), or RGB itself; the colours are a screen's.
    codec->colorspace = share ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_RGB;
    codec->color_range = share ? AVCOL_RANGE_MPEG : AVCOL_RANGE_JPEG;
    codec->color_primaries = AVCOL_PRI_BT709;
    codec->color_trc = AVCOL_TRC_IEC61966_2_1;
    // A fixed number of threads, whatever the cores: x264 decides by it, and
    // so the same run makes the same bytes on every machine (the headless
    // promise). Four keep two cores busy.
    codec->thread_count = 4;
    if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (file->straight()) {
        // For a player reading along: a fragment a second, and the frames in
        // their order (a fragment cannot start before time 0, so frames
        // stored ahead of their time would start the stream late).
        codec->gop_size = 70;
        codec->max_b_frames = 0;
    }
    // The share copy at x264's fastest preset: the slower ones spend their
    // time on what these flat colours do not need, and on the default run
    // they keep the cube's edges less well (their macroblock tree lowers the
    // quality of blocks that later frames do not reuse). The lossless copy,
    // a sixteenth of the pixels, can spend a little more on a smaller file.
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "preset", share ? "ultrafast" : "veryfast", 0);
    av_dict_set(&settings, share ? "crf" : "qp", share ? "12" : "0", 0);
    const int opened = avcodec_open2(codec, encoder, &settings);
    av_dict_free(&settings);
    if (opened < 0) return fail(std::string("cannot open the encoder ") + encoder->name, opened);
    frame = av_frame_alloc();
    packet = av_packet_alloc();
    if (frame == nullptr || packet == nullptr) return fail("the encoder", AVERROR(ENOMEM));
    frame->format = codec->pix_fmt;
    frame->width = codec->width;
    frame->height = codec->height;
    frame->sample_aspect_ratio = pixel_aspect;
    if (const int made = av_frame_get_buffer(frame, video_plane_alignment); made < 0) return fail("a frame", made);
    maker = std::make_unique<VideoPictureMaker>(share ? VideoPictureKind::enlarged_yuv420 : VideoPictureKind::rgb24);
    if (!maker->ready()) return fail("the picture conversion", AVERROR(ENOSYS));
    return {};
}

Error VideoEncoder::State::open_format() {
    // A file's name, for the muxer to read back what it wrote (moving the
    // index to the front); "file:" so that no part of it is taken for a
    // protocol.
    const std::string url = file->straight() ? std::string("pipe:") : "file:" + file->temporary_path();
    if (const int made = avformat_alloc_output_context2(&format, nullptr, "mp4", url.c_str()); made < 0)
        return fail("the MP4 writer", made);
    auto* buffer = static_cast<unsigned char*>(av_malloc(io_buffer_bytes));
    if (buffer == nullptr) return fail("the MP4 writer", AVERROR(ENOMEM));
    sink.fd = file->descriptor();
    format->pb = avio_alloc_context(buffer, io_buffer_bytes, 1, &sink, nullptr, write_bytes,
                                    file->straight() ? nullptr : seek_bytes);
    if (format->pb == nullptr) {
        av_free(buffer);
        return fail("the MP4 writer", AVERROR(ENOMEM));
    }
    format->pb->seekable = file->straight() ? 0 : AVIO_SEEKABLE_NORMAL;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return {};
}

Error VideoEncoder::State::write_header() {
    stream = avformat_new_stream(format, nullptr);
    if (stream == nullptr) return fail("the MP4 writer", AVERROR(ENOMEM));
    if (const int copied = avcodec_parameters_from_context(stream->codecpar, codec); copied < 0)
        return fail("the MP4 writer", copied);
    stream->time_base = refresh;
    stream->avg_frame_rate = av_inv_q(refresh);
    stream->sample_aspect_ratio = pixel_aspect;
    AVDictionary* settings = nullptr;
    av_dict_set(&settings, "video_track_timescale", "125875", 0);
    av_dict_set(&settings, "movflags", file->straight() ? "+frag_keyframe+empty_moov+default_base_moof" : "+faststart",
                0);
    const int written = avformat_write_header(format, &settings);
    av_dict_free(&settings);
    if (written < 0) return fail("the MP4 header", written);
    header_written = true;
    return {};
}

// Sends a picture to the encoder (nullptr: the end) and writes out every
// packet that is ready.
Error VideoEncoder::State::send(AVFrame* picture) {
    if (const int sent = avcodec_send_frame(codec, picture); sent < 0) return fail("the encoder", sent);
    for (;;) {
        const int received = avcodec_receive_packet(codec, packet);
        if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return {};
        if (received < 0) return fail("the encoder", received);
        // A frame lasts until the next one's time stamp, which the MP4 keeps
        // (its sample times; a fragment ends where the next, which starts on
        // a key frame, begins). Only the last frame has no next one: it lasts
        // one refresh.
        packet->duration = 1;
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        const int written = av_interleaved_write_frame(format, packet);  // takes the packet's data
        if (written < 0) return fail("a frame", written);
    }
}

VideoEncoder::VideoEncoder(VideoQuality quality, const char* encoder_name) : state_(std::make_unique<State>()) {
    state_->quality = quality;
    state_->encoder_name = encoder_name != nullptr ? encoder_name : video_encoder_name(quality);
}
VideoEncoder::~VideoEncoder() { close(); }

Error VideoEncoder::missing(const std::string& name) const {
    return video_encoder_missing(name, state_->quality, state_->encoder_name);
}

Error VideoEncoder::open(VideoFile& file) {
    close();
    av_log_set_level(AV_LOG_QUIET);
    State& s = *state_;
    s.file = &file;
    if (Error error = missing(file.name())) return error;
    const AVCodec* encoder = avcodec_find_encoder_by_name(s.encoder_name);
    Error error = s.open_format();
    if (!error) error = s.open_codec(encoder);
    if (error) close();
    return error;
}

Error VideoEncoder::encode(const std::uint8_t* pixels, const Palette& palette, std::int64_t pts) {
    State& s = *state_;
    if (s.codec == nullptr || s.maker == nullptr) return Error("the video encoder is not open");
    if (!s.header_written)
        if (Error error = s.write_header()) return error;
    if (const int writable = av_frame_make_writable(s.frame); writable < 0) return s.fail("a frame", writable);
    VideoPlanes planes;
    for (int i = 0; i < 3; ++i) {
        planes.data[i] = s.frame->data[i];
        planes.row_bytes[i] = s.frame->linesize[i];
    }
    if (!s.maker->make(pixels, palette, planes)) return s.fail("the picture conversion", AVERROR(EINVAL));
    s.frame->pts = pts;
    return s.send(s.frame);
}

Error VideoEncoder::finish() {
    State& s = *state_;
    if (s.codec == nullptr || !s.header_written) return {};
    if (Error error = s.send(nullptr)) return error;
    if (const int written = av_write_trailer(s.format); written < 0) return s.fail("the MP4 index", written);
    avio_flush(s.format->pb);
    if (s.format->pb->error < 0) return s.fail("the MP4", s.format->pb->error);
    return {};
}

bool VideoEncoder::started() const { return state_->header_written; }

void VideoEncoder::close() {
    State& s = *state_;
    s.maker.reset();
    av_frame_free(&s.frame);
    av_packet_free(&s.packet);
    avcodec_free_context(&s.codec);
    if (s.format != nullptr) {
        if (s.format->pb != nullptr) {
            av_freep(&s.format->pb->buffer);
            avio_context_free(&s.format->pb);
        }
        avformat_free_context(s.format);
        s.format = nullptr;
    }
    s.stream = nullptr;
    s.header_written = false;
    s.sink = Sink{};
}

}  // namespace kalvorin::front_ends
