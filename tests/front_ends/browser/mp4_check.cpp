// The page's MP4 recordings read back by an independent reader and decoder
// (Debian's libavformat, libavcodec and libswscale), for the page's tests.
//
//   kalvorin_mp4_check info FILE.mp4 [N OUT.rgb]...
//       Prints, as JSON, what the container says of its one video track (the
//       timescale, the sample aspect ratio, the sample table as libavformat's
//       index has it, every packet's timing, size, place in the file and
//       CRC-32) and what the decoder made of it (each
//       frame's time and mean luma, the stream's own aspect ratio and
//       colours). Each N OUT.rgb pair writes the Nth frame decoded (from 0,
//       in presentation order) to OUT.rgb as RGB bytes, converted by the
//       colours the stream states.
//   kalvorin_mp4_check encode DIR WIDTH HEIGHT COUNT
//       Encodes COUNT frames of flat grey (frame k: luma 32 + 16 k) as H.264
//       and writes DIR/avcC.bin (the decoder configuration record) and
//       DIR/sample-K.bin (each access unit, NAL units with 4-byte lengths),
//       and prints which are key frames: a known stream for the muxer's tests.
//
// Exit code 0 when it could do all of it, 1 with a message on standard error
// when not.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/crc.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Ends the process with code 1, so callers carry on without an error path. Nothing is unwound:
// open contexts and whatever JSON has already been printed stay as they are.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "kalvorin_mp4_check: %s\n", message.c_str());
    std::exit(1);
}

std::string av_message(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// True only if every byte was taken and the close succeeded. Buffered bytes may reach the disk
// only in fclose, so its result counts too, and it stands first in the && so that the file is
// closed even after a short write.
bool write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// zlib's CRC-32 of the bytes (as node's zlib.crc32 gives it).
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    // The little-endian IEEE table gives the bit-reflected CRC. av_crc itself neither presets nor
    // inverts, so the all-ones start and the final XOR are supplied here to match zlib.
    const AVCRC* table = av_crc_get_table(AV_CRC_32_IEEE_LE);
    return av_crc(table, 0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

std::string ratio(AVRational r) { return std::to_string(r.num) + ":" + std::to_string(r.den); }

// --- info -------------------------------------------------------------------------------------

struct Decoded {
    // The decoder's best-effort timestamp, in the units of the timestamps on the packets sent to
    // it.
    std::int64_t pts;
    double mean_luma;
    // An owned reference, or null for a frame whose index was not asked for; info() frees them all
    // at its end.
    AVFrame* frame;  // kept only when asked for
};

// The frame as RGB bytes, by the matrix and range the stream states (none
// stated: BT.709 at 720 lines or more, BT.601 below, as players assume).
std::vector<std::uint8_t> to_rgb(const AVFrame* frame, std::string& matrix_used) {
    int colorspace = SWS_CS_DEFAULT;
    // Both BT.601 variants share one set of coefficients. Each case either sets colorspace or ends
    // the program, so an unlisted matrix is never converted with a guess.
    switch (frame->colorspace) {
    case AVCOL_SPC_BT709: colorspace = SWS_CS_ITU709; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: colorspace = SWS_CS_ITU601; break;
    case AVCOL_SPC_UNSPECIFIED: colorspace = frame->height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601; break;
    default: fail("a colour matrix the checker does not know: " + std::to_string(frame->colorspace));
    }
    matrix_used = colorspace == SWS_CS_ITU709 ? "bt709" : "bt601";
    // Full range can be signalled in two ways: by the range field, or by the older YUVJ pixel
    // format that implies it. Either one counts.
    const bool full = frame->color_range == AVCOL_RANGE_JPEG || frame->format == AV_PIX_FMT_YUVJ420P;
    // The J format has the same memory layout as plain YUV420P. It is replaced here because the
    // range goes to the scaler separately, through sws_setColorspaceDetails.
    const auto format =
        frame->format == AV_PIX_FMT_YUVJ420P ? AV_PIX_FMT_YUV420P : static_cast<AVPixelFormat>(frame->format);
    // Nearest chroma, no scaling: each 2x2 block of the picture takes its own
    // chroma sample, as the encoder was given it.
    SwsContext* sws = sws_getContext(frame->width, frame->height, format, frame->width, frame->height, AV_PIX_FMT_RGB24,
                                     SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (sws == nullptr) fail("no conversion to RGB");
    const int* coefficients = sws_getCoefficients(colorspace);
    // Source matrix and range as found above, full-range RGB out. Brightness 0, with contrast and
    // saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leaves the picture unadjusted.
    sws_setColorspaceDetails(sws, coefficients, full ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
    // Rows are packed with no padding, 3 bytes a pixel, so the stride below must be exactly width
    // * 3. A 320x200 frame takes 192,000 bytes.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(frame->width) * frame->height * 3);
    std::uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame->width * 3, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(sws);
    return rgb;
}

// --- The sequence parameter set -------------------------------------------------------------

// Reads the bits of a NAL unit's payload, the emulation prevention bytes
// (00 00 03) taken out; past the end it reads zeros and says so.
class Bits {
public:
    Bits(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            if (i >= 2 && data[i] == 3 && data[i - 1] == 0 && data[i - 2] == 0 && zeros_ok(i)) continue;
            bytes_.push_back(data[i]);
        }
    }
    unsigned bit() {
        if (at_ >= bytes_.size() * 8) {
            over_ = true;
            return 0;
        }
        const unsigned b = (bytes_[at_ / 8] >> (7 - at_ % 8)) & 1u;
        ++at_;
        return b;
    }
    unsigned bits(int n) {
        unsigned v = 0;
        for (int i = 0; i < n; ++i) v = v << 1 | bit();
        return v;
    }
    unsigned ue() {
        int zeros = 0;
        while (bit() == 0 && !over_ && zeros < 32) ++zeros;
        return zeros >= 32 ? 0 : ((1u << zeros) - 1) + bits(zeros);
    }
    int se() {
        const unsigned k = ue();
        return (k & 1) ? static_cast<int>((k + 1) / 2) : -static_cast<int>(k / 2);
    }
    bool over() const { return over_; }

private:
    // 00 00 03 is taken out only where the bytes kept end in two zeros.
    bool zeros_ok(std::size_t) const {
        const std::size_t n = bytes_.size();
        return n >= 2 && bytes_[n - 1] == 0 && bytes_[n - 2] == 0;
    }
    std::vector<std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool over_ = false;
};

void skip_scaling_list(Bits& b, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) next = (last + b.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

void skip_hrd(Bits& b) {
    const unsigned count = b.ue() + 1;
    b.bits(8);  // bit_rate_scale, cpb_size_scale
    for (unsigned i = 0; i < count && !b.over(); ++i) {
        b.ue();
        b.ue();
        b.bit();
    }
    b.bits(20);  // the four lengths
}

// What the first SPS of an avcC record says, as JSON: its profile and level,
// and from its VUI the sample aspect ratio, the range, the colour description
// (as ISO/IEC 23091-2 numbers them) and the colour samples' place.
std::string sps_json(const std::uint8_t* record, int size) {
    if (size < 8 || record[0] != 1 || (record[5] & 0x1F) < 1) return "null";
    const int length = record[6] << 8 | record[7];
    if (8 + length > size || length < 4) return "null";
    Bits b(record + 9, static_cast<std::size_t>(length - 1));  // after the NAL header
    const unsigned profile = b.bits(8);
    b.bits(8);
    const unsigned level = b.bits(8);
    b.ue();
    if (profile == 100 || profile == 110 || profile == 122 || profile == 244 || profile == 44 || profile == 83 ||
        profile == 86 || profile == 118 || profile == 128 || profile == 138 || profile == 139 || profile == 134) {
        const unsigned chroma = b.ue();
        if (chroma == 3) b.bit();
        b.ue();
        b.ue();
        b.bit();
        if (b.bit())
            for (int i = 0; i < (chroma == 3 ? 12 : 8); ++i)
                if (b.bit()) skip_scaling_list(b, i < 6 ? 16 : 64);
    }
    b.ue();
    const unsigned poc_type = b.ue();
    if (poc_type == 0) {
        b.ue();
    } else if (poc_type == 1) {
        b.bit();
        b.se();
        b.se();
        const unsigned cycle = b.ue();
        for (unsigned i = 0; i < cycle && !b.over(); ++i) b.se();
    }
    b.ue();
    b.bit();
    const unsigned width_mbs = b.ue() + 1, height_units = b.ue() + 1;
    const unsigned frame_mbs_only = b.bit();
    if (!frame_mbs_only) b.bit();
    b.bit();
    if (b.bit()) {
        b.ue();
        b.ue();
        b.ue();
        b.ue();
    }
    char head[160];
    std::snprintf(head, sizeof head, "{\"profile\": %u, \"level\": %u, \"macroblocks\": %u", profile, level,
                  width_mbs * height_units * (2 - frame_mbs_only));
    std::string out = head;
    if (!b.bit()) return out + ", \"vui\": null}";
    std::string vui = "{";
    if (b.bit()) {
        const unsigned idc = b.bits(8);
        unsigned h = 0, v = 0;
        if (idc == 255) {
            h = b.bits(16);
            v = b.bits(16);
        }
        vui += "\"aspect_ratio_idc\": " + std::to_string(idc) + ", \"sar\": \"" + std::to_string(h) + ":" +
               std::to_string(v) + "\", ";
    }
    if (b.bit()) b.bit();  // overscan
    if (b.bit()) {
        b.bits(3);  // video_format
        vui += std::string("\"full_range\": ") + (b.bit() ? "true" : "false") + ", ";
        if (b.bit()) {
            const unsigned primaries = b.bits(8), transfer = b.bits(8), matrix = b.bits(8);
            vui += "\"primaries\": " + std::to_string(primaries) + ", \"transfer\": " + std::to_string(transfer) +
                   ", \"matrix\": " + std::to_string(matrix) + ", ";
        }
    }
    if (b.bit()) {
        const unsigned top = b.ue(), bottom = b.ue();
        vui += "\"chroma_location\": [" + std::to_string(top) + ", " + std::to_string(bottom) + "], ";
    }
    if (b.bit()) {
        const unsigned units = b.bits(32), scale = b.bits(32);
        vui += "\"timing\": [" + std::to_string(units) + ", " + std::to_string(scale) + "], ";
        b.bit();
    }
    const unsigned nal_hrd = b.bit();
    if (nal_hrd) skip_hrd(b);
    const unsigned vcl_hrd = b.bit();
    if (vcl_hrd) skip_hrd(b);
    if (nal_hrd || vcl_hrd) b.bit();
    b.bit();  // pic_struct_present_flag
    if (b.bit()) {
        b.bit();
        for (int i = 0; i < 4; ++i) b.ue();
        const unsigned reorder = b.ue(), buffering = b.ue();
        vui += "\"reorder_frames\": " + std::to_string(reorder) +
               ", \"buffered_frames\": " + std::to_string(buffering) + ", ";
    }
    vui += std::string("\"complete\": ") + (b.over() ? "false" : "true") + "}";
    return out + ", \"vui\": " + vui + "}";
}

int info(const std::string& path, const std::map<long, std::string>& wanted) {
    AVFormatContext* format = nullptr;
    if (const int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr); code < 0)
        fail("cannot open " + path + ": " + av_message(code));
    if (format->nb_streams != 1) fail("the file has " + std::to_string(format->nb_streams) + " streams, not 1");
    AVStream* stream = format->streams[0];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || par->codec_id != AV_CODEC_ID_H264)
        fail("the stream is not H.264 video");

    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, par);
    decoder->thread_count = 1;
    if (const int code = avcodec_open2(decoder, codec, nullptr); code < 0) fail("no decoder: " + av_message(code));

    // The sample table as read from the file, before any packet is: its
    // times, places, sizes and key frames (stts, stsc and stco, stsz, stss).
    std::string table;
    for (int i = 0; i < avformat_index_get_entries_count(stream); ++i) {
        const AVIndexEntry* e = avformat_index_get_entry(stream, i);
        char line[160];
        std::snprintf(line, sizeof line, "%s\n    {\"time\": %lld, \"pos\": %lld, \"size\": %d, \"key\": %s}",
                      i == 0 ? "" : ",", static_cast<long long>(e->timestamp), static_cast<long long>(e->pos), e->size,
                      (e->flags & AVINDEX_KEYFRAME) ? "true" : "false");
        table += line;
    }

    std::string packets;
    std::vector<Decoded> frames;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    AVRational decoder_sar{0, 1};
    std::string colour = "{}";
    int decode_errors = 0;
    auto receive = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            double sum = 0;
            for (int y = 0; y < frame->height; ++y)
                for (int x = 0; x < frame->width; ++x)
                    sum += frame->data[0][static_cast<std::ptrdiff_t>(y) * frame->linesize[0] + x];
            const long index = static_cast<long>(frames.size());
            Decoded d{frame->best_effort_timestamp, sum / (static_cast<double>(frame->width) * frame->height), nullptr};
            if (wanted.count(index) != 0) d.frame = av_frame_clone(frame);
            decoder_sar = frame->sample_aspect_ratio;
            colour = std::string("{\"matrix\": \"") + av_color_space_name(frame->colorspace) + "\", \"range\": \"" +
                     av_color_range_name(frame->color_range) + "\", \"primaries\": \"" +
                     av_color_primaries_name(frame->color_primaries) + "\", \"transfer\": \"" +
                     av_color_transfer_name(frame->color_trc) + "\", \"format\": \"" +
                     av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format)) + "\"}";
            frames.push_back(d);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "%s\n    {\"pts\": %lld, \"dts\": %lld, \"duration\": %lld, \"size\": %d, \"pos\": %lld, "
                      "\"key\": %s, \"crc\": %u}",
                      packets.empty() ? "" : ",", static_cast<long long>(packet->pts),
                      static_cast<long long>(packet->dts), static_cast<long long>(packet->duration), packet->size,
                      static_cast<long long>(packet->pos), (packet->flags & AV_PKT_FLAG_KEY) ? "true" : "false",
                      crc32(packet->data, static_cast<std::size_t>(packet->size)));
        packets += line;
        if (avcodec_send_packet(decoder, packet) < 0) ++decode_errors;
        av_packet_unref(packet);
        receive();
    }
    avcodec_send_packet(decoder, nullptr);
    receive();

    const AVRational stream_sar = stream->sample_aspect_ratio;
    AVRational display{0, 1};
    if (stream_sar.num > 0)
        av_reduce(&display.num, &display.den, static_cast<std::int64_t>(par->width) * stream_sar.num,
                  static_cast<std::int64_t>(par->height) * stream_sar.den, 1 << 30);
    // The profile and level as the decoder configuration record gives them.
    const bool record = par->extradata_size >= 4 && par->extradata[0] == 1;
    std::printf("{\n  \"format\": \"%s\",\n  \"codec\": \"%s\",\n  \"profile\": %d,\n  \"level\": %d,\n",
                format->iformat->name, avcodec_get_name(par->codec_id), record ? par->extradata[1] : -1,
                record ? par->extradata[3] : -1);
    std::printf("  \"width\": %d,\n  \"height\": %d,\n  \"time_base\": \"%s\",\n  \"timescale\": %d,\n", par->width,
                par->height, ratio(stream->time_base).c_str(), stream->time_base.num == 1 ? stream->time_base.den : 0);
    std::printf(
        "  \"nb_frames\": %lld,\n  \"duration\": %lld,\n  \"start_time\": %lld,\n  \"movie_duration_us\": %lld,\n",
        static_cast<long long>(stream->nb_frames), static_cast<long long>(stream->duration),
        static_cast<long long>(stream->start_time), static_cast<long long>(format->duration));
    std::printf(
        "  \"sps\": %s,\n  \"container_colour\": {\"matrix\": %d, \"range\": \"%s\", \"primaries\": %d, "
        "\"transfer\": %d},\n",
        sps_json(par->extradata, par->extradata_size).c_str(), static_cast<int>(par->color_space),
        av_color_range_name(par->color_range), static_cast<int>(par->color_primaries),
        static_cast<int>(par->color_trc));
    std::printf("  \"sar\": \"%s\",\n  \"display_aspect\": \"%s\",\n  \"decoder_sar\": \"%s\",\n  \"colour\": %s,\n",
                ratio(stream_sar).c_str(), ratio(display).c_str(), ratio(decoder_sar).c_str(), colour.c_str());
    std::printf("  \"decode_errors\": %d,\n  \"index\": [%s\n  ],\n  \"packets\": [%s\n  ],\n  \"frames\": [",
                decode_errors, table.c_str(), packets.c_str());
    for (std::size_t i = 0; i < frames.size(); ++i)
        std::printf("%s\n    {\"pts\": %lld, \"mean_luma\": %.3f}", i == 0 ? "" : ",",
                    static_cast<long long>(frames[i].pts), frames[i].mean_luma);
    std::printf("\n  ],\n  \"written\": [");
    bool first = true;
    for (const auto& [index, out] : wanted) {
        if (index < 0 || static_cast<std::size_t>(index) >= frames.size())
            fail("there is no frame " + std::to_string(index) + " (" + std::to_string(frames.size()) + " decoded)");
        std::string matrix;
        const std::vector<std::uint8_t> rgb = to_rgb(frames[static_cast<std::size_t>(index)].frame, matrix);
        if (!write_file(out, rgb.data(), rgb.size())) fail("cannot write " + out);
        std::printf("%s{\"frame\": %ld, \"matrix\": \"%s\"}", first ? "" : ", ", index, matrix.c_str());
        first = false;
    }
    std::printf("]\n}\n");
    for (Decoded& d : frames) av_frame_free(&d.frame);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return 0;
}

// --- encode -----------------------------------------------------------------------------------

// The NAL units of an Annex B stream (start codes of 3 or 4 bytes).
std::vector<std::vector<std::uint8_t>> nal_units(const std::uint8_t* data, int size) {
    // Returns the units without their start codes. In 00 00 00 01 67 42 00 00 00 01 68 the codes
    // are matched at offsets 1 and 7, giving the units 67 42 and 68. Bytes before the first code
    // are dropped, and data without a code gives an empty list.
    std::vector<std::vector<std::uint8_t>> units;
    int start = -1;
    for (int i = 0; i + 2 < size;) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            if (start >= 0) {
                // A 4-byte start code is matched at its second zero, so its first zero still
                // trails the previous unit. Trimming zeros removes it and loses no content, as a
                // NAL unit cannot end in a zero byte.
                int end = i;
                while (end > start && data[end - 1] == 0) --end;
                units.emplace_back(data + start, data + end);
            }
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    // No code follows the last unit, so it runs to the end of the data.
    if (start >= 0 && start < size) units.emplace_back(data + start, data + size);
    return units;
}

// Big-endian, as MP4 lengths are: 418 is appended as 00 00 01 A2.
void put32(std::vector<std::uint8_t>& out, std::size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
// Big-endian too, keeping only the low 16 bits, so v must be at most 65,535.
void put16(std::vector<std::uint8_t>& out, std::size_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// Writes the configuration record from the encoder's extradata first, then one sample file per
// frame, and last prints the key flags. The directory must already exist.
int encode(const std::string& dir, int width, int height, int count) {
    // Tried in order of preference; the name of the one used is printed in the JSON.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (codec == nullptr) codec = avcodec_find_encoder_by_name("libopenh264");
    if (codec == nullptr) codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (codec == nullptr) fail("this libavcodec has no H.264 encoder");
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    encoder->width = width;
    encoder->height = height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->time_base = AVRational{1796, 125875};
    encoder->framerate = AVRational{125875, 1796};
    // A key frame is due every 4 frames: 0, 4 and 8 when 12 are asked for.
    encoder->gop_size = 4;
    // Without B-frames packets come out in presentation order, so sample K holds frame K.
    encoder->max_b_frames = 0;
    encoder->thread_count = 1;
    // Puts the SPS and PPS in extradata as soon as the encoder is open; the record below is built
    // from there, before any frame is encoded.
    encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // These three results are not checked, so an encoder that lacks one of the options still
    // opens.
    av_opt_set(encoder->priv_data, "profile", "baseline", 0);
    av_opt_set(encoder->priv_data, "tune", "zerolatency", 0);
    av_opt_set(encoder->priv_data, "x264-params", "scenecut=0", 0);  // key frames every 4th only
    if (const int code = avcodec_open2(encoder, codec, nullptr); code < 0)
        fail(std::string("cannot open ") + codec->name + ": " + av_message(code));

    // The decoder configuration record from the SPS and PPS.
    std::vector<std::uint8_t> sps, pps;
    for (auto& unit : nal_units(encoder->extradata, encoder->extradata_size)) {
        // The low five bits of a unit's first byte are its type: 7 is an SPS, 8 a PPS. The first
        // of each is used.
        if ((unit[0] & 0x1F) == 7 && sps.empty()) sps = unit;
        if ((unit[0] & 0x1F) == 8 && pps.empty()) pps = unit;
    }
    if (sps.size() < 4 || pps.empty()) fail("the encoder gave no SPS and PPS");
    // Version 1, then profile, compatibility flags and level copied from the SPS, which is why it
    // must have 4 bytes. 0xFF is six reserved bits and length size minus one, 3, matching the
    // 4-byte lengths of put32; 0xE1 is three reserved bits and a count of one SPS.
    std::vector<std::uint8_t> avcc = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
    put16(avcc, sps.size());
    avcc.insert(avcc.end(), sps.begin(), sps.end());
    // The count of PPS units, which has a whole byte to itself.
    avcc.push_back(1);
    put16(avcc, pps.size());
    avcc.insert(avcc.end(), pps.begin(), pps.end());
    if (!write_file(dir + "/avcC.bin", avcc.data(), avcc.size())) fail("cannot write in " + dir);

    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    // Allocates from the size and format, so these must be set first.
    av_frame_get_buffer(frame, 0);
    AVPacket* packet = av_packet_alloc();
    int written = 0;
    std::string keys;
    auto receive = [&] {
        while (avcodec_receive_packet(encoder, packet) == 0) {
            std::vector<std::uint8_t> sample;
            for (auto& unit : nal_units(packet->data, packet->size)) {
                const int type = unit[0] & 0x1F;
                if (type == 7 || type == 8) continue;  // in the record already
                put32(sample, unit.size());
                sample.insert(sample.end(), unit.begin(), unit.end());
            }
            keys += std::string(keys.empty() ? "" : ", ") + ((packet->flags & AV_PKT_FLAG_KEY) ? "true" : "false");
            // written both numbers the files and counts them for the check after the last frame.
            const std::string name = dir + "/sample-" + std::to_string(written++) + ".bin";
            if (!write_file(name, sample.data(), sample.size())) fail("cannot write " + name);
            av_packet_unref(packet);
        }
    };
    for (int k = 0; k < count; ++k) {
        // The encoder may still hold a reference to the previous frame's buffers; this gives the
        // frame its own copy when they are shared, so that drawing frame k cannot alter k - 1.
        av_frame_make_writable(frame);
        // One grey level per frame: k = 3 gives 80, and k = 11, the largest main() allows, gives
        // 208.
        for (int y = 0; y < height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 32 + 16 * k, width);
        // Chroma 128 is neutral, hence grey. In 4:2:0 these planes have half the width and height,
        // so both sizes must be even.
        for (int plane = 1; plane < 3; ++plane)
            for (int y = 0; y < height / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128, width / 2);
        // Counted in units of time_base, one per frame.
        frame->pts = k;
        if (avcodec_send_frame(encoder, frame) < 0) fail("the encoder took no frame");
        receive();
    }
    // A null frame makes the encoder hand over any packets it still holds.
    avcodec_send_frame(encoder, nullptr);
    receive();
    if (written != count) fail("the encoder gave " + std::to_string(written) + " packets for " + std::to_string(count));
    std::printf("{\"encoder\": \"%s\", \"samples\": %d, \"keys\": [%s]}\n", codec->name, written, keys.c_str());
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&encoder);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string usage = "usage: kalvorin_mp4_check info FILE.mp4 [N OUT.rgb]... | encode DIR WIDTH HEIGHT COUNT";
    av_log_set_level(AV_LOG_ERROR);
    // The program name, the command and the file make 3 arguments, and each N OUT.rgb pair adds
    // two, so a complete command line has an odd count.
    if (argc >= 3 && std::string(argv[1]) == "info" && argc % 2 == 1) {
        std::map<long, std::string> wanted;
        // A repeated N keeps only its last file, and text that is not a number reads as 0.
        for (int i = 3; i + 1 < argc; i += 2) wanted[std::strtol(argv[i], nullptr, 10)] = argv[i + 1];
        return info(argv[2], wanted);
    }
    if (argc == 6 && std::string(argv[1]) == "encode") {
        const int width = std::atoi(argv[3]), height = std::atoi(argv[4]), count = std::atoi(argv[5]);
        // atoi gives 0 for text that is not a number, which these limits reject as well.
        if (width < 16 || height < 16 || width % 2 != 0 || height % 2 != 0 || count < 1 || count > 12)
            fail("WIDTH and HEIGHT even and 16 or more; COUNT 1-12 (the luma 32 + 16 k stays within 255)");
        return encode(argv[2], width, height, count);
    }
    fail(usage);
}
