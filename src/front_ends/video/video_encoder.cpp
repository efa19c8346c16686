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
#include <vector>

#include "front_ends/outputs/output_file.h"
#include "front_ends/outputs/quoted.h"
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

// --- The track's display size ----------------------------------------------------------
//
// A player that sizes the picture by the track header (tkhd) shows what its
// width and height say. libavformat writes there the coded height and the
// width the pixel aspect makes of the coded width (1066.67x800 for
// 1280x800 at 5:6); the picture is the same 4:3 at the coded width,
// 1280x960, which is what the header says instead. Only those 8 bytes of
// the header change: the samples, their table and the aspect ratio (pasp)
// are libavformat's.

std::uint32_t big_endian32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

void put_big_endian32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The size of the box at bytes[at, end) (its header's 32-bit size; 0 where
// none fits: a 64-bit size, a size running past the end).
std::size_t box_size(const std::uint8_t* bytes, std::size_t at, std::size_t end) {
    if (end - at < 8) return 0;
    const std::size_t size = big_endian32(bytes + at);
    return size >= 8 && size <= end - at ? size : 0;
}

// Gives every track header in the boxes of bytes[from, to) (a moov's
// body, a trak's) the display size 4:3 at the coded width: the width the
// coded one, the height the coded one times 6/5 (the 5:6 pixels' aspect),
// both in 16.16. Returns whether it found one.
bool set_track_display_size(std::uint8_t* bytes, std::size_t from, std::size_t to, int coded_width, int coded_height) {
    bool found = false;
    for (std::size_t at = from, size; (size = box_size(bytes, at, to)) != 0; at += size) {
        const std::uint8_t* type = bytes + at + 4;
        if (std::memcmp(type, "trak", 4) == 0) {
            found = set_track_display_size(bytes, at + 8, at + size, coded_width, coded_height) || found;
        } else if (std::memcmp(type, "tkhd", 4) == 0) {
            // Version, flags, the times and track (20 bytes, 32 in version
            // 1), reserved, layer, group, volume (16), the matrix (36).
            const std::size_t width_at = at + 8 + 4 + (bytes[at + 8] == 1 ? 32 : 20) + 16 + 36;
            if (width_at + 8 > at + size) continue;
            const auto coded_width_1616 = static_cast<std::uint32_t>(coded_width) << 16;
            const auto height_1616 = static_cast<std::uint32_t>(
                (std::uint64_t{static_cast<std::uint32_t>(coded_height)} << 16) * pixel_aspect.den / pixel_aspect.num);
            put_big_endian32(bytes + width_at, coded_width_1616);
            put_big_endian32(bytes + width_at + 4, height_1616);
            found = true;
        }
    }
    return found;
}

// The moov box among the top-level boxes of bytes[0, size): where it
// starts and its size, or nothing where the boxes before it are whole and
// it is not (yet) there whole; `none` when the boxes say it never will be.
struct MoovPlace {
    std::size_t at = 0, size = 0;
    bool whole = false, none = false;
};
MoovPlace find_moov(const std::uint8_t* bytes, std::size_t size) {
    MoovPlace place;
    for (std::size_t at = 0;;) {
        if (size - at < 8) return place;
        const std::size_t box = big_endian32(bytes + at);
        const bool moov = std::memcmp(bytes + at + 4, "moov", 4) == 0;
        if (box < 8 || (!moov && std::memcmp(bytes + at + 4, "ftyp", 4) != 0)) {
            place.none = true;  // a 64-bit size, or another box first: no moov ahead of the samples
            return place;
        }
        if (box > size - at) return place;  // not all here yet
        if (moov) return MoovPlace{at, box, true, false};
        at += box;
    }
}

// The MP4's bytes go to the file's descriptor; a failed write keeps the
// system's reason for the message. Written straight, the bytes up to the
// end of the moov box (the header, written before any sample) are held
// until it is whole, and written with the track's display size set.
struct Sink {
    int fd = -1;
    int write_errno = 0;
    bool holding = false;
    std::vector<std::uint8_t> held;
    int coded_width = 0, coded_height = 0;
};

int write_out(Sink& sink, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(sink.fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (sink.write_errno == 0) sink.write_errno = n < 0 ? errno : EIO;
            return AVERROR(sink.write_errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// Writes what is held (the display size set, where the moov is whole).
int release_held(Sink& sink) {
    sink.holding = false;
    const MoovPlace moov = find_moov(sink.held.data(), sink.held.size());
    if (moov.whole)
        set_track_display_size(sink.held.data(), moov.at + 8, moov.at + moov.size, sink.coded_width, sink.coded_height);
    std::vector<std::uint8_t> held = std::move(sink.held);
    sink.held.clear();
    return write_out(sink, held.data(), held.size());
}

int write_bytes(void* opaque, std::uint8_t* data, int size) {
    Sink& sink = *static_cast<Sink*>(opaque);
    if (sink.holding) {
        sink.held.insert(sink.held.end(), data, data + size);
        const MoovPlace moov = find_moov(sink.held.data(), sink.held.size());
        if (!moov.whole && !moov.none) return size;
        const int released = release_held(sink);
        return released < 0 ? released : size;
    }
    const int written = write_out(sink, data, static_cast<std::size_t>(size));
    return written < 0 ? written : size;
}

// The file as the muxer left it (its index in front): the track's display
// size set in its moov, read and written back in place.
Error set_file_display_size(const Sink& sink, const std::string& name) {
    std::uint8_t header[8];
    for (off_t at = 0;; at += static_cast<off_t>(big_endian32(header))) {
        if (::pread(sink.fd, header, sizeof header, at) != static_cast<ssize_t>(sizeof header))
            return cannot_write(name, "the MP4's index is not where it was written");
        const std::uint32_t size = big_endian32(header);
        if (size < 8) return cannot_write(name, "the MP4's index is not where it was written");
        if (std::memcmp(header + 4, "moov", 4) != 0) continue;
        std::vector<std::uint8_t> moov(size);
        if (::pread(sink.fd, moov.data(), size, at) != static_cast<ssize_t>(size))
            return cannot_write(name, std::strerror(errno != 0 ? errno : EIO));
        if (!set_track_display_size(moov.data(), 8, size, sink.coded_width, sink.coded_height)) return {};
        if (::pwrite(sink.fd, moov.data(), size, at) != static_cast<ssize_t>(size))
            return cannot_write(name, std::strerror(errno != 0 ? errno : EIO));
        return {};
    }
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
    return Error("cannot record " + (name == "-" ? std::string("to standard output") : quote(name, std::string::npos)) +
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
    sink.coded_width = size.width;
    sink.coded_height = size.height;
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
    sink.holding = file->straight();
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
    if (s.sink.holding)
        if (const int released = release_held(s.sink); released < 0) return s.fail("the MP4", released);
    if (!s.file->straight()) return set_file_display_size(s.sink, s.file->name());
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
