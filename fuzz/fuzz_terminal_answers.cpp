// What a terminal answers at the start, through to how the cube is drawn and
// where: the mode, the environment and the window's size in cells and pixels
// from the input's first bytes, then the terminal's answers (cell size,
// device attributes, DECRQM, kitty's, XTGETTCAP's, tmux's name, anything):
// - the answers are read however they end, and read as keys types nothing
//   from a string and holds no more than the decoder's bound;
// - the cells drawn for are ones a picture is drawn for (at most 64x128
//   pixels), and a claim of any other gives symbols;
// - the style is one the mode allows, its notice and its name one line;
// - the picture lies within the terminal, pixels within 4096x4096, symbols
//   within 512x512 cells; where it is small enough to encode quickly, it is
//   encoded twice (whole, then what changed): every cursor move stays within
//   the terminal, and the frame it was given (in a guarded plane) is neither
//   written nor overrun.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "front_ends/terminal/terminal_keys.h"
#include "front_ends/terminal/terminal_picture.h"
#include "front_ends/terminal/terminal_queries.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/guarded_plane.h"

// libchafa's worker threads (GLib's thread pool) keep what they allocated
// until the process ends: not the targets' leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\nleak:libchafa.so\n"; }

namespace {

using namespace kalvorin::front_ends;
using kalvorin::fuzz::fail;

constexpr const char* modes[] = {"auto", "pixels", "sixel", "kitty", "symbols", "truecolor", "256", "16"};
constexpr const char* terms[] = {"TERM=xterm-256color", "TERM=xterm",       "TERM=tmux-256color", "TERM=linux",
                                 "TERM=xterm-direct",   "TERM=xterm-kitty", "TERM=screen",        nullptr};

KALVORIN_FUZZ_CHECK bool one_line(const std::string& text) {
    return std::none_of(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; });
}

// Every cursor move (CSI ROW ; COLUMN H) in `out` is to a cell of the terminal.
KALVORIN_FUZZ_CHECK void check_moves(const std::string& out, const TerminalGeometry& t) {
    for (std::size_t at = out.find("\x1b["); at != std::string::npos; at = out.find("\x1b[", at + 2)) {
        std::size_t i = at + 2;
        long row = 0, column = 0;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9' && row < 1'000'000) row = row * 10 + (out[i++] - '0');
        if (i >= out.size() || out[i] != ';') continue;
        ++i;
        while (i < out.size() && out[i] >= '0' && out[i] <= '9' && column < 1'000'000)
            column = column * 10 + (out[i++] - '0');
        if (i >= out.size() || out[i] != 'H') continue;
        if (row < 1 || row > t.rows || column < 1 || column > t.columns)
            fail("a move to row %ld, column %ld of %dx%d", row, column, t.columns, t.rows);
    }
}

KALVORIN_FUZZ_CHECK void check_placement(PictureKind kind, const PicturePlacement& p, const TerminalGeometry& t) {
    if (p.columns < 1 || p.rows < 1 || p.left < 0 || p.top < 0) fail("an empty or misplaced picture");
    if (std::int64_t{p.left} + p.columns > t.columns || std::int64_t{p.top} + p.rows > t.rows)
        fail("the picture reaches beyond the terminal");
    if (kind == PictureKind::symbols) {
        if (p.columns > max_symbol_cells || p.rows > max_symbol_cells) fail("symbols beyond 512x512 cells");
        return;
    }
    if (p.image_width != std::int64_t{p.columns} * t.cell_width ||
        p.image_height != std::int64_t{p.rows} * t.cell_height)
        fail("the image is not its cells");
    if (p.image_width > max_picture_side || p.image_height > max_picture_side) fail("an image beyond 4096 pixels");
    if (p.picture_width > p.image_width || p.picture_height > p.image_height) fail("the frame beyond its image");
}

kalvorin::fuzz::GuardedPlane frame, shown;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalvorin::fuzz::Input input(data, size);
    const std::string mode = modes[input.u8() % std::size(modes)];
    const std::uint8_t bits = input.u8();
    Environment environment;
    if (const char* term = terms[bits % std::size(terms)]) environment.emplace_back(term);
    if ((bits & 0x08) != 0) environment.emplace_back("COLORTERM=truecolor");
    if ((bits & 0x10) != 0) environment.emplace_back("TMUX=/tmp/tmux-0/default,1,0");
    if ((bits & 0x20) != 0) environment.emplace_back("KITTY_WINDOW_ID=1");
    const unsigned columns = input.u16(), rows = input.u16(), width = input.u16(), height = input.u16();
    const std::uint8_t fill = input.u8();
    const std::size_t header = std::min<std::size_t>(size, 11);
    const std::string_view bytes(reinterpret_cast<const char*>(data) + header, size - header);

    // The answers as they come in: read again after each read, as the start-up does.
    TerminalAnswers answers;
    for (std::size_t end = 0; end < bytes.size(); end += 512) answers = parse_answers(bytes.substr(0, end));
    answers = parse_answers(bytes);
    // What came besides, read as keys.
    KeyDecoder decoder;
    std::vector<TerminalKey> keys;
    decoder.feed(bytes, keys);
    if (decoder.held().size() > KeyDecoder::max_pending) fail("more held than the bound");

    std::string unbelievable;
    const TerminalGeometry answered = answered_cells(answers, &unbelievable);
    const TerminalGeometry geometry =
        window_geometry(answered, columns, rows, width, height, unbelievable.empty() ? &unbelievable : nullptr);
    PictureStyle style = choose_picture_style(mode, environment, answers);
    refuse_pixels(style, unbelievable);

    if (!believable_cell(geometry.cell_width, geometry.cell_height))
        fail("cells of %dx%d drawn for", geometry.cell_width, geometry.cell_height);
    if (!unbelievable.empty() && style.kind != PictureKind::symbols) fail("pixels on cells not believed");
    if ((mode == "symbols" || mode == "truecolor" || mode == "256" || mode == "16") &&
        style.kind != PictureKind::symbols)
        fail("pixels where the mode asks for symbols");
    if (style.through_tmux && style.kind != PictureKind::kitty) fail("through tmux, but not kitty");
    if (!one_line(style.notice) || !one_line(unbelievable) || !one_line(picture_style_name(style)))
        fail("a notice of more than one line");

    const PictureKind placed_as = style.through_tmux ? PictureKind::symbols : style.kind;
    const TerminalGeometry bounded = bounded_geometry(geometry);
    const PicturePlacement p = place_picture(placed_as, geometry);
    check_placement(placed_as, p, bounded);

    // Encoded where it is quick to.
    const bool small = placed_as == PictureKind::symbols ? std::int64_t{p.columns} * p.rows <= 40 * 20
                                                         : std::int64_t{p.image_width} * p.image_height <= 400 * 300;
    if (!small) return 0;
    frame.reset(fill);
    for (std::size_t i = 0; i < kalvorin::fuzz::plane_size; i += 7) frame.pixels[i] = static_cast<std::uint8_t>(i >> 8);
    shown = frame;
    std::array<std::uint32_t, 256> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i)
        colours[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x010305u);
    PictureEncoder encoder(style, environment);
    std::string out;
    encoder.encode(frame.pixels, colours.data(), geometry, out);
    for (std::size_t i = 3; i < kalvorin::fuzz::plane_size; i += 61) frame.pixels[i] ^= 0x11;
    shown = frame;
    encoder.encode(frame.pixels, colours.data(), geometry, out);
    if (frame.damaged_guard() != 0 || std::memcmp(frame.pixels, shown.pixels, kalvorin::fuzz::plane_size) != 0)
        fail("the frame was written");
    check_moves(out, bounded);
    return 0;
}
