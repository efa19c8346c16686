// Scan conversion of four-vertex polygons through a per-row edge table.
#pragma once

#include <cstdint>

#include "display/surface.h"

namespace kalvorin {

inline constexpr int edge_table_rows = 200;
inline constexpr std::int16_t edge_empty_left = 32000;
inline constexpr std::int16_t edge_empty_right = -32000;

// The leftmost and rightmost column an edge reached on one row.
struct EdgeRow {
    std::int16_t left;
    std::int16_t right;
};

using EdgeTable = EdgeRow[edge_table_rows];

// Records the edge from (xa, ya) to (xb, yb) into the table of the fill in
// progress. Every fill has a table of its own, a local of the call reset
// before its edges are walked, so nothing of one fill reaches the next.
void scan_edge(EdgeTable& table, std::int16_t xa, std::int16_t ya, std::int16_t xb, std::int16_t yb);

// Fills the quad (x1, y1)-(x2, y2)-(x3, y3)-(x4, y4) with colour.
void fill_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3, std::int16_t y3,
               std::int16_t x4, std::int16_t y4, std::uint8_t colour, Surface target);

// Adds colour to every pixel of the quad, each covered pixel once.
void add_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3, std::int16_t y3,
              std::int16_t x4, std::int16_t y4, std::uint8_t colour, Surface target);

}  // namespace kalvorin
