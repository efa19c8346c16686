// The picture as Unicode block symbols, cell by cell, and only the cells that
// changed written again.
//
// Each cell takes 8x8 points of the frame, nearest neighbour (the size at
// which libchafa matches symbols, so it resamples nothing). A cell of one
// colour is that colour's look (terminal_colours.h): a blank on it, or a
// shade symbol. libchafa chooses the symbol and its two colours for the cells
// of more than one colour, each cell on its own, and only for the cells whose
// points changed since the frame before: they go to it side by side in one
// image. Its colours are taken back to the nearest of the cell's own, so that
// a cell shows only colours of the frame, each as its look. The cells then
// written are those that differ from what the terminal shows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "front_ends/terminal/terminal_colours.h"
#include "front_ends/terminal/terminal_picture.h"

namespace kalvorin::front_ends {

class SymbolPicture {
public:
    explicit SymbolPicture(const PictureStyle& style);
    ~SymbolPicture();
    SymbolPicture(const SymbolPicture&) = delete;
    SymbolPicture& operator=(const SymbolPicture&) = delete;

    // The terminal shows nothing of the picture (it was cleared): every cell
    // is written with the next frame.
    void invalidate();

    // The cell at `column`, `row` of the screen shows something else now (a
    // mark written over the picture): it is written again with the next frame.
    void forget(int column, int row);

    // Appends to `out` the cells of the frame in `placement` that differ from
    // what the terminal shows.
    void encode(const std::uint8_t* memory, const std::uint32_t* colours, const PicturePlacement& placement,
                std::string& out);

private:
    // A cell as the frame gives it: its symbol and its two colours as DAC
    // indices (a blank of `background` for a cell of one colour).
    struct Cell {
        std::uint32_t symbol = ' ';
        std::uint8_t foreground = 0, background = 0;
    };
    // A cell as the terminal shows it.
    struct Shown {
        std::uint32_t symbol = 0;
        std::uint32_t foreground = 0, background = 0;
        bool known = false;
        bool operator==(const Shown&) const = default;
    };
    void resize(const PicturePlacement& placement);
    void sample(const std::uint8_t* memory);
    void match(const std::uint32_t* colours);
    void update_looks(const std::uint32_t* colours, bool colours_changed);
    Shown shown_of(const Cell& cell) const;
    void write(std::string& out);

    struct Chafa;
    PictureStyle style_;
    std::unique_ptr<Chafa> chafa_;
    PicturePlacement placement_{};
    std::vector<int> source_x_, source_y_;     // the frame's column and row of each point
    std::vector<std::uint8_t> points_;         // 64 DAC indices a cell
    std::array<std::uint8_t, 64000> frame_{};  // the frame the cells were sampled from
    std::vector<Cell> cells_;
    std::vector<Shown> shown_;
    std::vector<int> to_match_;
    std::array<std::uint32_t, 256> colours_{};  // the DAC colours the cells were matched with
    std::array<CellLook, 256> looks_{};
    std::array<std::uint8_t, 256> use_{};  // the colours in use when the looks were worked out
    bool looks_unset_ = true;
    bool all_changed_ = true;
};

}  // namespace kalvorin::front_ends
