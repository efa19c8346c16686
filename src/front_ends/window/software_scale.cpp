/*
 * Resizes 32-bit pictures one axis at a time and keeps the horizontal result between calls.
 * configure() turns the sizes into integer taps for columns and rows and allocates the store of
 * kept rows; take() rescales changed source pixels horizontally into that store and returns the
 * output rectangle they affect; write() finishes a rectangle by copying or blending kept rows
 * vertically. So configure() comes first, and take() must precede the write() that shows its
 * pixels. The SSE2 kernels have to match the scalar ones bit for bit, because scalar code finishes
 * the pixels left over from groups of four.
 */
#include "front_ends/window/software_scale.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvorin::front_ends {

using namespace kalvorin::emulated;

// Two source pixels, prescale 1 and four output pixels give the taps (0, 0), (0, 16384), (0,
// 49152) and (1, 0). Two rules hold for callers: a non-zero weight means that source + 1 is still
// inside the source, and source never decreases from one tap to the next. The kernels read the
// neighbour unchecked because of the first, and take() searches the columns by bisection because
// of the second.
std::vector<ScaleTap> scale_taps(int source_size, int prescale, int output_size) {
    std::vector<ScaleTap> taps(static_cast<std::size_t>(std::max(output_size, 0)));
    if (source_size <= 0 || prescale <= 0 || output_size <= 0) return taps;
    // Output pixel i samples the enlarged source at v = (i + 0.5) * E / m - 0.5
    // (E enlarged pixels, m output pixels): between enlarged pixels floor(v)
    // and floor(v) + 1, the second weighing frac(v). Worked in integers:
    // v = num / (2m).
    const std::int64_t enlarged = static_cast<std::int64_t>(source_size) * prescale;
    // Kept in 64 bits so that the products below, such as (2 * i + 1) * enlarged, are worked out
    // in 64 bits too.
    const std::int64_t m = output_size;
    for (std::int64_t i = 0; i < m; ++i) {
        ScaleTap& tap = taps[static_cast<std::size_t>(i)];
        const std::int64_t num = (2 * i + 1) * enlarged - m;
        if (num <= 0) continue;  // at or before the first pixel's centre: the first pixel
        const std::int64_t whole = num / (2 * m);
        const std::int64_t rest = num % (2 * m);
        // Leaving here also keeps whole + 1 at most enlarged - 1, so b below cannot run past the
        // last source pixel.
        if (whole >= enlarged - 1) {  // at or past the last pixel's centre
            tap.source = source_size - 1;
            continue;
        }
        // Back from enlarged pixels to source pixels. With a prescale of 3, enlarged pixels 2 and
        // 3 belong to source pixels 0 and 1, so a blend arises only between those two; between 0
        // and 1, or 1 and 2, both ends are source pixel 0.
        const auto a = static_cast<int>(whole / prescale);
        const auto b = static_cast<int>((whole + 1) / prescale);
        tap.source = a;
        if (a == b || rest == 0) continue;  // two enlarged pixels of the same source pixel
        // Adding m, half the divisor, rounds to the nearest 1/65536.
        const std::int64_t weight = (rest * 65536 + m) / (2 * m);
        // A fraction just below 1 can round up to 65536, which does not fit the 16-bit weights; it
        // means the second pixel alone. This takes an output of at least 65536 pixels, as rest is
        // at most 2m - 1.
        if (weight >= 65536)
            tap.source = b;
        else
            tap.weight = static_cast<std::uint32_t>(weight);
    }
    return taps;
}

// --- The kernels --------------------------------------------------------------------------------

namespace {

// The two products are cut to 1/256 steps separately, before the sum, because the SSE2 code can
// only keep the high half of each product. With a = 10, b = 20 and weight 16384: 1920 + 1280 + 128
// = 3328, and 3328 / 256 = 13. The sum is at most 255 * 256 + 128 = 65408, so it also fits an
// unsigned 16-bit lane.
constexpr std::uint32_t blend_channel(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    return ((a * (65536 - weight) >> 8) + (b * weight >> 8) + 128) >> 8;
}

// Treats all four bytes alike, the top one included, so the order of the channels does not matter.
Rgb32 blend_pixel(Rgb32 a, Rgb32 b, std::uint32_t weight) {
    Rgb32 out = 0;
    for (unsigned shift = 0; shift < 32; shift += 8)
        out |= blend_channel(a >> shift & 0xFFu, b >> shift & 0xFFu, weight) << shift;
    return out;
}

}  // namespace

void blend_rows_portable(const Rgb32* a, const Rgb32* b, std::uint32_t weight, Rgb32* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = blend_pixel(a[i], b[i], weight);
}

void replicate_row_portable(const Rgb32* source, std::size_t count, int factor, Rgb32* out) {
    for (std::size_t i = 0; i < count; ++i, out += factor) std::fill_n(out, factor, source[i]);
}

// Every entry must point at a full pair, since the row kernel loads two neighbouring pixels at
// once. In a source of 5 pixels, a tap on pixel 4 alone becomes the pair 3 and 4 with weights 0
// and 65535.
ColumnPlan plan_columns(const std::vector<ScaleTap>& taps, int source_size) {
    ColumnPlan plan;
    plan.first.reserve(taps.size());
    plan.weights.reserve(taps.size() * 8);
    const int last_pair = std::max(source_size - 2, 0);
    for (const ScaleTap& tap : taps) {
        std::uint32_t first = static_cast<std::uint32_t>(std::min(tap.source, last_pair));
        // A full weight of 65536 would wrap to 0 in 16 bits. With 65535, a channel value v above 0
        // gives 256v - 1, and adding 128 before the last shift brings back v.
        std::uint16_t weight_a = 65535, weight_b = 0;
        if (tap.weight != 0) {
            weight_a = static_cast<std::uint16_t>(65536 - tap.weight);
            weight_b = static_cast<std::uint16_t>(tap.weight);
        } else if (static_cast<int>(first) != tap.source) {
            weight_a = 0;  // the last pixel, as the second of the last pair
            weight_b = 65535;
        }
        plan.first.push_back(first);
        // Four weights for the first pixel, then four for the second: the eight 16-bit lanes that
        // one widened pixel pair fills.
        plan.weights.insert(plan.weights.end(), 4, weight_a);
        plan.weights.insert(plan.weights.end(), 4, weight_b);
    }
    return plan;
}

namespace {

// Indexes both plan and out by the absolute output column, and does not check `to` against the
// plan; callers clamp it first.
void scale_pixels(const Rgb32* source, const ColumnPlan& plan, std::size_t from, std::size_t to, Rgb32* out) {
    for (std::size_t i = from; i < to; ++i) {
        const Rgb32 a = source[plan.first[i]], b = source[plan.first[i] + 1];
        const std::uint32_t weight_a = plan.weights[8 * i], weight_b = plan.weights[8 * i + 4];
        Rgb32 pixel = 0;
        for (unsigned shift = 0; shift < 32; shift += 8)
            pixel |=
                (((a >> shift & 0xFFu) * weight_a >> 8) + ((b >> shift & 0xFFu) * weight_b >> 8) + 128) >> 8 << shift;
        out[i] = pixel;
    }
}

}  // namespace

void scale_row_portable(const Rgb32* source, const ColumnPlan& plan, std::size_t from, std::size_t to, Rgb32* out) {
    scale_pixels(source, plan, from, std::min(to, plan.count()), out);
}

#if defined(__SSE2__)

// A weight of 0 must not come here: 65536 - 0 wraps to 0 in the 16-bit lanes and both pixels would
// vanish. write() copies the row in that case.
void blend_rows(const Rgb32* a, const Rgb32* b, std::uint32_t weight, Rgb32* out, std::size_t count) {
    // Each channel is widened to 16 bits as v * 256 and multiplied by the
    // weight, keeping the high 16 bits: floor(v * w / 256), as above.
    const __m128i zero = _mm_setzero_si128();
    const __m128i weight_a = _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(65536 - weight)));
    const __m128i weight_b = _mm_set1_epi16(static_cast<short>(static_cast<std::uint16_t>(weight)));
    const __m128i half = _mm_set1_epi16(128);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Interleaving with zero as the low byte puts each channel in the high byte of its lane,
        // which is the multiplication by 256.
        const __m128i low = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, va), weight_a),
                                          _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, vb), weight_b));
        const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, va), weight_a),
                                           _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, vb), weight_b));
        // The shift is a logical one, as sums may pass 32767. After it each lane is at most 255,
        // so the saturating pack changes nothing.
        const __m128i rounded =
            _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(low, half), 8), _mm_srli_epi16(_mm_add_epi16(high, half), 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), rounded);
    }
    // The zero to three pixels that do not fill a register.
    blend_rows_portable(a + i, b + i, weight, out + i, count - i);
}

void replicate_row(const Rgb32* source, std::size_t count, int factor, Rgb32* out) {
    if (factor == 1) {
        std::memcpy(out, source, count * sizeof(Rgb32));
        return;
    }
    // Shuffles exist for factors 2 to 4 only; others take the plain loop.
    if (factor < 2 || factor > 4) {
        replicate_row_portable(source, count, factor, out);
        return;
    }
    const auto store = [](Rgb32* to, __m128i four) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), four); };
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 4 * factor) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        switch (factor) {
        case 2:
            store(out, _mm_unpacklo_epi32(v, v));
            store(out + 4, _mm_unpackhi_epi32(v, v));
            break;
        // Four pixels p0 to p3 become twelve in three stores: p0 p0 p0 p1, p1 p1 p2 p2, p2 p3 p3
        // p3. _MM_SHUFFLE lists the lanes from the highest down, so its arguments read backwards.
        case 3:
            store(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
            store(out + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
            store(out + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
            break;
        // Only factor 4 gets here, after the check above.
        default:
            store(out, _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 0, 0, 0)));
            store(out + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 1, 1, 1)));
            store(out + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 2, 2)));
            store(out + 12, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 3)));
            break;
        }
    }
    // The loop has already moved out past the finished pixels, so only source needs the offset.
    replicate_row_portable(source + i, count - i, factor, out);
}

void scale_row(const Rgb32* source, const ColumnPlan& plan, std::size_t from, std::size_t to, Rgb32* out) {
    // Each output pixel: its two source pixels in one 8-byte load, widened
    // and weighted as in blend_rows, and the two halves added. Four at a time.
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const std::uint32_t* first = plan.first.data();
    // One 16-byte step is one output pixel's eight weights, so weights + i belongs to column i.
    const auto* weights = reinterpret_cast<const __m128i*>(plan.weights.data());
    // Makes output pixels i and i + 1 as 16-bit channels. m0 and m1 each hold a weighted first
    // pixel in the low half and a weighted second in the high half; the 64-bit unpacks gather the
    // firsts and the seconds so that one addition completes both.
    const auto two = [&](std::size_t i) {
        const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + first[i]));
        const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + first[i + 1]));
        const __m128i m0 = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, p0), _mm_loadu_si128(weights + i));
        const __m128i m1 = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, p1), _mm_loadu_si128(weights + i + 1));
        const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    // Clamped before the loop, since both the loop and scale_pixels() read the plan without
    // checking.
    to = std::min(to, plan.count());
    std::size_t i = from;
    for (; i + 4 <= to; i += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(two(i), two(i + 2)));
    scale_pixels(source, plan, i, to, out);  // the last one to three
}

#else

void blend_rows(const Rgb32* a, const Rgb32* b, std::uint32_t weight, Rgb32* out, std::size_t count) {
    blend_rows_portable(a, b, weight, out, count);
}

void replicate_row(const Rgb32* source, std::size_t count, int factor, Rgb32* out) {
    replicate_row_portable(source, count, factor, out);
}

void scale_row(const Rgb32* source, const ColumnPlan& plan, std::size_t from, std::size_t to, Rgb32* out) {
    scale_row_portable(source, plan, from, to, out);
}

#endif

// --- The scaler ---------------------------------------------------------------------------------

void SoftwareScaler::configure(int source_w, int source_h, const PictureLayout& layout) {
    source_w_ = std::max(source_w, 0);
    source_h_ = std::max(source_h, 0);
    // Each output pixel reads a pair of neighbours: a source is at least 2 wide.
    output_w_ = source_w_ >= 2 && source_h_ > 0 ? std::max(layout.picture.w, 0) : 0;
    output_h_ = output_w_ > 0 ? std::max(layout.picture.h, 0) : 0;
    // Both output sizes are now positive or both are 0, which lets configured() test the width
    // alone.
    if (output_h_ == 0) output_w_ = 0;
    columns_ = plan_columns(scale_taps(source_w_, layout.prescale_x, output_w_), source_w_);
    rows_ = scale_taps(source_h_, layout.prescale_y, output_h_);
    // With equal widths every tap falls exactly on an enlarged pixel (num = 2 * i * m, rest 0), so
    // column i is source pixel i / prescale_x with no blending and the cheaper replication gives
    // the same row.
    replicate_ = output_w_ == source_w_ * layout.prescale_x ? layout.prescale_x : 0;
    // Rows read 0 until take() fills them, so the whole source has to be taken again after each
    // configure().
    kept_.assign(static_cast<std::size_t>(source_h_) * static_cast<std::size_t>(output_w_), 0);
}

// `source` points at the whole picture, not at `changed`: blended columns at the edge of the
// change also read the unchanged neighbour beside it.
PixelRect SoftwareScaler::take(const Rgb32* source, std::size_t source_pitch, PixelRect changed) {
    if (!configured()) return {};
    // Each upper bound is clamped from the lower one up, so a negative or outside size becomes an
    // empty range.
    const int left = std::clamp(changed.x, 0, source_w_);
    const int right = std::clamp(changed.x + changed.w, left, source_w_);
    const int first = std::clamp(changed.y, 0, source_h_);
    const int end = std::clamp(changed.y + changed.h, first, source_h_);
    if (left == right || first == end) return {};

    // The output columns that read one of these source columns (as the
    // first or the second of their pair): [x0, x1).
    int x0 = 0, x1 = 0;
    if (replicate_ > 0) {
        x0 = left * replicate_;
        x1 = right * replicate_;
    } else {
        // Column i reads firsts[i] and firsts[i] + 1, so it is affected when firsts[i] lies in
        // [left - 1, right). For a change in source column 5 alone, those are the columns whose
        // pair starts at 4 or 5. A neighbour with weight 0 counts too, which may redo a column
        // needlessly but misses none.
        const auto& firsts = columns_.first;
        x0 = static_cast<int>(
            std::lower_bound(firsts.begin(), firsts.end(), static_cast<std::uint32_t>(std::max(left - 1, 0))) -
            firsts.begin());
        x1 = static_cast<int>(std::lower_bound(firsts.begin(), firsts.end(), static_cast<std::uint32_t>(right)) -
                              firsts.begin());
    }
    // When shrinking, changed source columns can fall between the ones sampled; then no output
    // changes.
    if (x0 >= x1) return {};
    const auto width = static_cast<std::size_t>(output_w_);
    for (int row = first; row < end; ++row) {
        const Rgb32* from = source + static_cast<std::size_t>(row) * source_pitch;
        Rgb32* to = kept_.data() + static_cast<std::size_t>(row) * width;
        // The two kernels place their output differently: replicate_row() writes from the pointer
        // it gets, scale_row() at the absolute column.
        if (replicate_ > 0)
            replicate_row(from + left, static_cast<std::size_t>(right - left), replicate_, to + x0);
        else
            scale_row(from, columns_, static_cast<std::size_t>(x0), static_cast<std::size_t>(x1), to);
    }
    // The output rows that take a value from one of these rows: [y0, y1).
    int y0 = output_h_, y1 = 0;
    for (int y = 0; y < output_h_; ++y) {
        const ScaleTap tap = rows_[static_cast<std::size_t>(y)];
        // The next source row counts only when it has a weight; otherwise write() never reads it.
        const bool reached = (tap.source >= first && tap.source < end) ||
                             (tap.weight != 0 && tap.source + 1 >= first && tap.source + 1 < end);
        if (!reached) continue;
        y0 = std::min(y0, y);
        y1 = y + 1;
    }
    if (y0 >= y1) return {};
    return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

// Changes no state, so an area can be written repeatedly, or into different buffers, from the same
// kept rows.
void SoftwareScaler::write(PixelRect area, Rgb32* out, std::size_t out_pitch) const {
    const int x0 = std::clamp(area.x, 0, output_w_), x1 = std::clamp(area.x + area.w, x0, output_w_);
    const int y0 = std::clamp(area.y, 0, output_h_), y1 = std::clamp(area.y + area.h, y0, output_h_);
    const auto width = static_cast<std::size_t>(output_w_);
    const auto count = static_cast<std::size_t>(x1 - x0);
    if (count == 0) return;
    for (int y = y0; y < y1; ++y, out += out_pitch) {
        const ScaleTap tap = rows_[static_cast<std::size_t>(y)];
        // Kept rows lie output_w_ pixels apart with no padding, so row + width below is the next
        // source row; a non-zero weight guarantees that it exists.
        const Rgb32* row = kept_.data() + static_cast<std::size_t>(tap.source) * width + static_cast<std::size_t>(x0);
        if (tap.weight == 0)
            std::memcpy(out, row, count * sizeof(Rgb32));
        else
            blend_rows(row, row + width, tap.weight, out, count);
    }
}

}  // namespace kalvorin::front_ends
