// The fragments of a fragmented MP4, read from its boxes directly (libav's
// reader does not say how long a fragment's last sample lasts): for each
// movie fragment, its base decode time (tfdt) and the duration of each of
// its samples (trun, else the fragment's default in tfhd, else the movie's
// in trex). One video track; enough of ISO/IEC 14496-12 for what the
// recording writes, and no more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvorin::testing {

struct Mp4Fragment {
    std::uint64_t start = 0;               // tfdt's base media decode time
    std::vector<std::uint32_t> durations;  // one a sample
};

inline std::uint64_t big_endian(const std::string& bytes, std::size_t at, int size) {
    std::uint64_t v = 0;
    for (int i = 0; i < size && at + i < bytes.size(); ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// The fragments in order; empty for bytes that are not a fragmented MP4.
inline std::vector<Mp4Fragment> mp4_fragments(const std::string& bytes) {
    std::vector<Mp4Fragment> fragments;
    std::uint32_t movie_default = 0, fragment_default = 0;
    // Walks the boxes of [from, to), going into the containers on the way.
    auto walk = [&](auto&& self, std::size_t from, std::size_t to) -> void {
        for (std::size_t at = from; at + 8 <= to;) {
            std::uint64_t size = big_endian(bytes, at, 4);
            const std::string type = bytes.substr(at + 4, 4);
            std::size_t header = 8;
            if (size == 1) {
                size = big_endian(bytes, at + 8, 8);
                header = 16;
            }
            if (size == 0) size = to - at;
            if (size < header || at + size > to) return;
            const std::size_t body = at + header;
            if (type == "moov" || type == "mvex" || type == "traf") {
                self(self, body, at + size);
            } else if (type == "moof") {
                fragments.emplace_back();
                fragment_default = movie_default;
                self(self, body, at + size);
            } else if (type == "trex") {
                movie_default = static_cast<std::uint32_t>(big_endian(bytes, body + 12, 4));
            } else if (type == "tfhd") {
                const std::uint64_t flags = big_endian(bytes, body + 1, 3);
                std::size_t p = body + 8;  // version, flags, track
                if (flags & 0x01) p += 8;  // base data offset
                if (flags & 0x02) p += 4;  // sample description
                if (flags & 0x08) fragment_default = static_cast<std::uint32_t>(big_endian(bytes, p, 4));
            } else if (type == "tfdt" && !fragments.empty()) {
                fragments.back().start = big_endian(bytes, body + 4, bytes[body] == 1 ? 8 : 4);
            } else if (type == "trun" && !fragments.empty()) {
                const std::uint64_t flags = big_endian(bytes, body + 1, 3);
                const std::uint64_t samples = big_endian(bytes, body + 4, 4);
                std::size_t p = body + 8;
                if (flags & 0x001) p += 4;  // data offset
                if (flags & 0x004) p += 4;  // first sample's flags
                for (std::uint64_t i = 0; i < samples && p <= at + size; ++i) {
                    fragments.back().durations.push_back(
                        flags & 0x100 ? static_cast<std::uint32_t>(big_endian(bytes, p, 4)) : fragment_default);
                    for (std::uint64_t bit : {0x100u, 0x200u, 0x400u, 0x800u}) p += flags & bit ? 4 : 0;
                }
            }
            at += size;
        }
    };
    walk(walk, 0, bytes.size());
    return fragments;
}

// The width and height (16.16 fixed point) of every track header (moov,
// trak, tkhd) of an MP4, in order: the size a player that reads the track
// header shows the picture at.
struct Mp4TrackSize {
    std::uint32_t width = 0, height = 0;  // 16.16
};
inline std::vector<Mp4TrackSize> mp4_track_sizes(const std::string& bytes) {
    std::vector<Mp4TrackSize> sizes;
    auto walk = [&](auto&& self, std::size_t from, std::size_t to) -> void {
        for (std::size_t at = from; at + 8 <= to;) {
            const std::uint64_t size = big_endian(bytes, at, 4);
            const std::string type = bytes.substr(at + 4, 4);
            if (size < 8 || at + size > to) return;
            if (type == "moov" || type == "trak") self(self, at + 8, at + size);
            if (type == "tkhd") {
                // version and flags; the times and track: 20 bytes (32 in
                // version 1); reserved, layer, group, volume: 16; the matrix: 36.
                const std::size_t width = at + 8 + 4 + (bytes[at + 8] == 1 ? 32 : 20) + 16 + 36;
                sizes.push_back({static_cast<std::uint32_t>(big_endian(bytes, width, 4)),
                                 static_cast<std::uint32_t>(big_endian(bytes, width + 4, 4))});
            }
            at += size;
        }
    };
    walk(walk, 0, bytes.size());
    return sizes;
}

}  // namespace kalvorin::testing
