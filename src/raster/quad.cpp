// Quads are filled row by row: the four edges are walked into the edge table,
// which keeps the leftmost and rightmost column reached on every row, and each
// row from the top vertex to the bottom one is drawn as one span.
#include "raster/quad.h"

#include <cstdint>

#include "display/span.h"
#include "geometry/int16.h"

namespace kalvorin {

namespace {

constexpr int fraction_bits = 7;  // edge columns are kept times 128
constexpr std::int16_t last_row = edge_table_rows - 1;

// Takes a vertex row into the quad's top and bottom rows.
void widen(std::int16_t& top, std::int16_t& bottom, std::int16_t y) {
    if (y < top) {
        top = y;
    }
    if (y > bottom) {
        bottom = y;
    }
}

struct RowRange {
    std::int16_t top;
    std::int16_t bottom;
};

// Finds the rows to draw and walks the outline into the fill's table, reset
// first.
RowRange walk_outline(EdgeTable& table, std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
                      std::int16_t x3, std::int16_t y3, std::int16_t x4, std::int16_t y4) {
    std::int16_t top = y1;
    std::int16_t bottom = y1;
    widen(top, bottom, y2);
    widen(top, bottom, y3);
    widen(top, bottom, y4);
    if (top < 0) {
        top = 0;
    }
    if (bottom > last_row) {
        bottom = last_row;
    }

    for (EdgeRow& row : table) {
        row = {edge_empty_left, edge_empty_right};
    }

    scan_edge(table, x1, y1, x2, y2);
    scan_edge(table, x2, y2, x3, y3);
    scan_edge(table, x3, y3, x4, y4);
    scan_edge(table, x4, y4, x1, y1);
    return {top, bottom};
}

}  // namespace

void scan_edge(EdgeTable& table, std::int16_t xa, std::int16_t ya, std::int16_t xb, std::int16_t yb) {
    if (ya == yb) {
        return;  // a horizontal edge: its row gets its columns from the others
    }
    if (yb < ya) {
        const std::int16_t x = xa;
        const std::int16_t y = ya;
        xa = xb;
        ya = yb;
        xb = x;
        yb = y;
    }

    // The row difference wraps for edges more than 32767 rows tall; it is never
    // 0 for two different rows, so the division is always defined.
    const std::int16_t slope = truncating_divide16(shift_left16(sub16(xb, xa), fraction_bits), sub16(yb, ya));
    std::uint16_t accumulator = as_unsigned16(shift_left16(xa, fraction_bits));

    // Rows above the picture are not recorded: when the edge begins above
    // row 0, the walk starts at row 0 with the accumulator the rows above
    // would have left (k additions of the slope are k times the slope, modulo
    // 65536). Below the picture nothing more can be recorded, so the walk
    // stops at the last row.
    const std::int32_t start = ya < 0 ? 0 : std::int32_t{ya};
    const std::int32_t end = yb < last_row ? std::int32_t{yb} : std::int32_t{last_row};
    accumulator = add16u(accumulator, as_unsigned16(mul16(wrap16(start - ya), slope)));
    for (std::int32_t r = start; r <= end; ++r) {
        // Read unsigned, so columns 256 to 511 keep their value.
        const std::int16_t column = as_signed16(logical_shift_right16(accumulator, fraction_bits));
        EdgeRow& row = table[r];
        row.left = column < row.left ? column : row.left;
        row.right = column > row.right ? column : row.right;
        accumulator = add16u(accumulator, as_unsigned16(slope));
    }
}

namespace {

enum class SpanKind { fill, add };

// Walks the outline, then draws one span per row from the top row to the
// bottom one: fill_span's bytes or add_span's, with the target's plane looked
// up once and each row's first byte stepped from the one before.
template <SpanKind kind>
void draw_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3, std::int16_t y3,
               std::int16_t x4, std::int16_t y4, std::uint8_t colour, Surface target) {
    EdgeTable table;  // this fill's own: 800 bytes, thrown away on return
    const RowRange rows = walk_outline(table, x1, y1, x2, y2, x3, y3, x4, y4);
    std::uint8_t* const plane = pc::plane_at(target);
    std::int32_t row_start = span_row_start32(rows.top);
    for (std::int16_t r = rows.top; r <= rows.bottom; ++r) {
        const SpanBytes span = span_bytes_at_row(row_start, table[r].left, table[r].right);
        if constexpr (kind == SpanKind::fill) {
            fill_bytes(plane + span.first, span.count, colour);
        } else {
            add_bytes(plane + span.first, span.count, colour);
        }
        row_start += plane_width;
    }
}

}  // namespace

void fill_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3, std::int16_t y3,
               std::int16_t x4, std::int16_t y4, std::uint8_t colour, Surface target) {
    draw_quad<SpanKind::fill>(x1, y1, x2, y2, x3, y3, x4, y4, colour, target);
}

void add_quad(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2, std::int16_t x3, std::int16_t y3,
              std::int16_t x4, std::int16_t y4, std::uint8_t colour, Surface target) {
    draw_quad<SpanKind::add>(x1, y1, x2, y2, x3, y3, x4, y4, colour, target);
}

}  // namespace kalvorin
