#include "front_ends/terminal/terminal_kitty.h"

#include <glib.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace kalvorin::front_ends {

namespace {

constexpr int frame_width = 320;
constexpr int frame_height = 200;
// A multiple of 4, so a chunk before the last ends on a whole base64 group.
constexpr std::size_t chunk = 4096;

// kitty's row and column diacritics, as ranges of code points in order.
constexpr std::uint32_t diacritic_ranges[][2] = {
    {0x305, 0x305},     {0x30D, 0x30E},     {0x310, 0x310},     {0x312, 0x312},     {0x33D, 0x33F},
    {0x346, 0x346},     {0x34A, 0x34C},     {0x350, 0x352},     {0x357, 0x357},     {0x35B, 0x35B},
    {0x363, 0x36F},     {0x483, 0x487},     {0x592, 0x595},     {0x597, 0x599},     {0x59C, 0x5A1},
    {0x5A8, 0x5A9},     {0x5AB, 0x5AC},     {0x5AF, 0x5AF},     {0x5C4, 0x5C4},     {0x610, 0x617},
    {0x657, 0x65B},     {0x65D, 0x65E},     {0x6D6, 0x6DC},     {0x6DF, 0x6E2},     {0x6E4, 0x6E4},
    {0x6E7, 0x6E8},     {0x6EB, 0x6EC},     {0x730, 0x730},     {0x732, 0x733},     {0x735, 0x736},
    {0x73A, 0x73A},     {0x73D, 0x73D},     {0x73F, 0x741},     {0x743, 0x743},     {0x745, 0x745},
    {0x747, 0x747},     {0x749, 0x74A},     {0x7EB, 0x7F1},     {0x7F3, 0x7F3},     {0x816, 0x819},
    {0x81B, 0x823},     {0x825, 0x827},     {0x829, 0x82D},     {0x951, 0x951},     {0x953, 0x954},
    {0xF82, 0xF83},     {0xF86, 0xF87},     {0x135D, 0x135F},   {0x17DD, 0x17DD},   {0x193A, 0x193A},
    {0x1A17, 0x1A17},   {0x1A75, 0x1A7C},   {0x1B6B, 0x1B6B},   {0x1B6D, 0x1B73},   {0x1CD0, 0x1CD2},
    {0x1CDA, 0x1CDB},   {0x1CE0, 0x1CE0},   {0x1DC0, 0x1DC1},   {0x1DC3, 0x1DC9},   {0x1DCB, 0x1DCC},
    {0x1DD1, 0x1DE6},   {0x1DFE, 0x1DFE},   {0x20D0, 0x20D1},   {0x20D4, 0x20D7},   {0x20DB, 0x20DC},
    {0x20E1, 0x20E1},   {0x20E7, 0x20E7},   {0x20E9, 0x20E9},   {0x20F0, 0x20F0},   {0x2CEF, 0x2CF1},
    {0x2DE0, 0x2DFF},   {0xA66F, 0xA66F},   {0xA67C, 0xA67D},   {0xA6F0, 0xA6F1},   {0xA8E0, 0xA8F1},
    {0xAAB0, 0xAAB0},   {0xAAB2, 0xAAB3},   {0xAAB7, 0xAAB8},   {0xAABE, 0xAABF},   {0xAAC1, 0xAAC1},
    {0xFE20, 0xFE26},   {0x10A0F, 0x10A0F}, {0x10A38, 0x10A38}, {0x1D185, 0x1D189}, {0x1D1AA, 0x1D1AD},
    {0x1D242, 0x1D244},
};

void append_utf8(std::string& out, std::uint32_t c) {
    char bytes[6];
    const gint n = g_unichar_to_utf8(c, bytes);
    out.append(bytes, static_cast<std::size_t>(n));
}

}  // namespace

void append_tmux_passthrough(std::string& out, std::string_view command) {
    out += "\x1bPtmux;";
    for (char c : command) {
        if (c == '\x1b') out += '\x1b';
        out += c;
    }
    out += "\x1b\\";
}

// Walks the ranges, taking each one's size off n until n falls inside one. For n = 2 the first
// range (one mark) leaves 1, and the second, 0x30D to 0x30E, gives 0x30E. An n past the table's
// end gets the first mark.
std::uint32_t placeholder_diacritic(int n) {
    for (const auto& [first, last] : diacritic_ranges) {
        const auto size = static_cast<int>(last - first + 1);
        if (n < size) return first + static_cast<std::uint32_t>(n);
        n -= size;
    }
    return diacritic_ranges[0][0];
}

bool append_kitty_image(std::string& out, const std::vector<std::uint8_t>& rgb, int width, int height, int columns,
                        int rows, bool through_tmux, std::vector<std::uint8_t>& compressed) {
    uLongf size = compressBound(static_cast<uLong>(rgb.size()));
    compressed.resize(size);
    if (compress2(compressed.data(), &size, rgb.data(), static_cast<uLong>(rgb.size()), 1) != Z_OK) return false;
    gchar* base64 = g_base64_encode(compressed.data(), size);
    const std::string_view data(base64);
    std::string command;
    for (std::size_t at = 0; at < data.size() || at == 0; at += chunk) {
        const bool last = at + chunk >= data.size();
        command = "\x1b_G";
        if (at == 0)
            command += std::string(through_tmux ? "a=T,U=1," : "a=T,C=1,") +
                       "q=2,f=24,o=z,i=" + std::to_string(kitty_image_id) + ",s=" + std::to_string(width) +
                       ",v=" + std::to_string(height) + ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows) +
                       ',';
        command += last ? "m=0;" : "m=1;";
        command.append(data.substr(at, chunk));
        command += "\x1b\\";
        if (through_tmux)
            append_tmux_passthrough(out, command);
        else
            out += command;
    }
    g_free(base64);
    return true;
}

void append_kitty_placeholders(std::string& out, int left, int top, int columns, int rows) {
    for (int row = 0; row < rows; ++row) {
        out += "\x1b[" + std::to_string(top + row + 1) + ';' + std::to_string(left + 1) + "H\x1b[0;38;5;" +
               std::to_string(kitty_image_id) + 'm';
        for (int column = 0; column < columns; ++column) {
            append_utf8(out, 0x10EEEE);
            append_utf8(out, placeholder_diacritic(row));
            append_utf8(out, placeholder_diacritic(column));
        }
    }
    out += "\x1b[0m";
}

void KittyThroughTmux::encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& p,
                              std::string& out) {
    const bool moved = p.columns != placement_.columns || p.rows != placement_.rows || p.left != placement_.left ||
                       p.top != placement_.top;
    const bool same_frame = sent_ && !moved && memory_.size() == 64000 &&
                            std::memcmp(memory_.data(), memory, memory_.size()) == 0 &&
                            std::memcmp(colours_.data(), colours, 256 * sizeof(std::uint32_t)) == 0;
    if (!same_frame) {
        memory_.assign(memory, memory + 64000);
        colours_.assign(colours, colours + 256);
        rgb_.resize(static_cast<std::size_t>(frame_width) * frame_height * 3);
        for (std::size_t i = 0; i < 64000; ++i) {
            const std::uint32_t rgb = colours[memory[i]];
            rgb_[i * 3] = static_cast<std::uint8_t>(rgb >> 16);
            rgb_[i * 3 + 1] = static_cast<std::uint8_t>(rgb >> 8);
            rgb_[i * 3 + 2] = static_cast<std::uint8_t>(rgb);
        }
        if (!append_kitty_image(out, rgb_, frame_width, frame_height, p.columns, p.rows, true, compressed_)) return;
        sent_ = true;
    }
    if (placed_ && !moved) return;
    placed_ = true;
    placement_ = p;
    append_kitty_placeholders(out, p.left, p.top, p.columns, p.rows);
}

}  // namespace kalvorin::front_ends
