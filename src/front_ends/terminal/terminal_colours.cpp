#include "front_ends/terminal/terminal_colours.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace kalvorin::front_ends {

namespace {

// The VGA's 16 text colours in the order of the terminal's indices (black,
// red, green, yellow, blue, magenta, cyan, white, then the bright ones):
// CGA's colours, reordered.
constexpr std::uint32_t sixteen[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
                                       0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};

double linear(int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

int encoded(double linear_value) {
    const double c = linear_value <= 0.0031308 ? 12.92 * linear_value : 1.055 * std::pow(linear_value, 1 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::lround(c * 255)), 0, 255);
}

// A colour in Oklab (lightness, then the two opponent axes), with its chroma
// and hue, and its relative luminance (linear light), whose order is that of
// CIE lightness.
struct Lab {
    double l = 0, a = 0, b = 0, chroma = 0, hue = 0, luminance = 0;
};

Lab lab_of(std::uint32_t rgb) {
    const double r = linear(static_cast<int>(rgb >> 16 & 255)), g = linear(static_cast<int>(rgb >> 8 & 255)),
                 b = linear(static_cast<int>(rgb & 255));
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    Lab lab;
    lab.l = 0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s;
    lab.a = 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s;
    lab.b = 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s;
    lab.chroma = std::hypot(lab.a, lab.b);
    lab.hue = std::atan2(lab.b, lab.a);
    lab.luminance = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return lab;
}

// Below this chroma a colour is a grey.
constexpr double grey_chroma = 0.025;
// A colour with a hue keeps it within this angle (30 degrees).
constexpr double hue_tolerance = 0.5236;
// What a shade costs against a plain colour: it is chosen only where it
// brings the colour nearer by about a tenth of the lightness scale.
constexpr double shade_cost = 0.01;

bool keeps_hue(const Lab& colour, const Lab& candidate) {
    if (colour.chroma < grey_chroma) return candidate.chroma < grey_chroma;
    if (candidate.chroma < grey_chroma) return false;
    double d = std::fabs(colour.hue - candidate.hue);
    if (d > M_PI) d = 2 * M_PI - d;
    return d <= hue_tolerance;
}

struct Candidate {
    CellLook look;
    Lab lab;
};

std::uint32_t mix(std::uint32_t over, std::uint32_t under, double coverage) {
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double v = coverage * linear(static_cast<int>(over >> shift & 255)) +
                         (1 - coverage) * linear(static_cast<int>(under >> shift & 255));
        out |= static_cast<std::uint32_t>(encoded(v)) << shift;
    }
    return out;
}

// The looks a colour other than black may take, lightest last.
const std::vector<Candidate>& candidates(SymbolColours colours) {
    static const std::vector<Candidate> lists[2] = {
        [] {
            // 256 colours: the cube and the greys (16-231, 232-255), not the
            // 16 that the user's theme may have changed; not black.
            std::vector<Candidate> list;
            for (int i = 17; i < 256; ++i) {
                const std::uint32_t rgb = terminal_colour_rgb(i);
                list.push_back({{0, static_cast<std::uint32_t>(i), 0, rgb}, lab_of(rgb)});
            }
            return list;
        }(),
        [] {
            // 16 colours: each but black, and the three shades of a colour
            // over black and of a bright colour over its dark one (and of
            // the greys over one another), never over a bright one: the
            // Linux console's backgrounds are the dark eight.
            std::vector<Candidate> list;
            for (int i = 1; i < 16; ++i)
                list.push_back({{0, static_cast<std::uint32_t>(i), 0, sixteen[i]}, lab_of(sixteen[i])});
            std::vector<std::pair<int, int>> pairs;  // over, under
            for (int i = 1; i < 16; ++i) pairs.emplace_back(i, 0);
            for (int i = 1; i < 7; ++i) pairs.emplace_back(i + 8, i);
            pairs.insert(pairs.end(), {{8, 7}, {15, 7}});
            for (const auto& [over, under] : pairs)
                for (int shade = 1; shade <= 3; ++shade) {
                    const std::uint32_t rgb = mix(sixteen[over], sixteen[under], shade / 4.0);
                    list.push_back({{static_cast<std::uint32_t>(over), static_cast<std::uint32_t>(under), shade, rgb},
                                    lab_of(rgb)});
                }
            return list;
        }(),
    };
    const std::vector<Candidate>& list = lists[colours == SymbolColours::indexed_16 ? 1 : 0];
    return list;
}

double distance(const Lab& x, const Candidate& c) {
    const double dl = x.l - c.lab.l, da = x.a - c.lab.a, db = x.b - c.lab.b;
    return dl * dl + da * da + db * db + (c.look.shade != 0 ? shade_cost : 0);
}

// Gives colours[i] (in order of lightness) candidates in that order, each its
// own, at the least total distance; with `hue`, only of their hue. False
// when no such choice exists.
bool assign(const std::vector<Lab>& colours, std::vector<const Candidate*> list, bool hue,
            std::vector<const Candidate*>& chosen) {
    std::stable_sort(list.begin(), list.end(),
                     [](const Candidate* x, const Candidate* y) { return x->lab.luminance < y->lab.luminance; });
    const std::size_t n = colours.size(), m = list.size();
    constexpr double none = std::numeric_limits<double>::infinity();
    // cost[i][j]: colours 0..i placed, colour i on candidate j; from[i][j]: colour i-1's.
    std::vector<double> cost(n * m, none);
    std::vector<int> from(n * m, -1);
    for (std::size_t i = 0; i < n; ++i) {
        double best = none;
        int best_at = -1;
        for (std::size_t j = 0; j < m; ++j) {
            if (i > 0 && j > 0 && cost[(i - 1) * m + j - 1] < best) {
                best = cost[(i - 1) * m + j - 1];
                best_at = static_cast<int>(j - 1);
            }
            if (hue && !keeps_hue(colours[i], list[j]->lab)) continue;
            const double before = i == 0 ? 0 : best;
            if (before == none) continue;
            cost[i * m + j] = before + distance(colours[i], *list[j]);
            from[i * m + j] = i == 0 ? -1 : best_at;
        }
    }
    if (n == 0) return true;
    int at = -1;
    double best = none;
    for (std::size_t j = 0; j < m; ++j)
        if (cost[(n - 1) * m + j] < best) {
            best = cost[(n - 1) * m + j];
            at = static_cast<int>(j);
        }
    if (at < 0) return false;
    chosen.assign(n, nullptr);
    for (std::size_t i = n; i-- > 0;) {
        chosen[i] = list[static_cast<std::size_t>(at)];
        at = from[i * m + static_cast<std::size_t>(at)];
    }
    return true;
}

}  // namespace

std::uint32_t terminal_colour_rgb(int index) {
    if (index < 16) return sixteen[std::clamp(index, 0, 15)];
    if (index < 232) {
        constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
        const int i = index - 16;
        return static_cast<std::uint32_t>(levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6]);
    }
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (std::min(index, 255) - 232));
    return grey << 16 | grey << 8 | grey;
}

bool map_colours(SymbolColours mode, const std::uint32_t* dac_colours, const std::array<bool, 256>& used,
                 std::array<CellLook, 256>& looks) {
    if (mode == SymbolColours::truecolour) {
        for (int i = 0; i < 256; ++i)
            if (used[static_cast<std::size_t>(i)]) {
                const std::uint32_t rgb = dac_colours[i] & 0xFFFFFF;
                looks[static_cast<std::size_t>(i)] = {0, rgb, 0, rgb};
            }
        return true;
    }
    const CellLook black{0, mode == SymbolColours::indexed_16 ? 0u : 16u, 0, 0};
    // The distinct colours in use other than black, darkest first.
    std::vector<std::uint32_t> rgbs;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = dac_colours[i] & 0xFFFFFF;
        if (!used[static_cast<std::size_t>(i)]) continue;
        if (rgb == 0)
            looks[static_cast<std::size_t>(i)] = black;
        else
            rgbs.push_back(rgb);
    }
    std::sort(rgbs.begin(), rgbs.end());
    rgbs.erase(std::unique(rgbs.begin(), rgbs.end()), rgbs.end());
    std::vector<Lab> labs;
    for (std::uint32_t rgb : rgbs) labs.push_back(lab_of(rgb));
    std::vector<std::size_t> order(rgbs.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return labs[x].luminance < labs[y].luminance; });
    std::vector<Lab> sorted;
    for (std::size_t i : order) sorted.push_back(labs[i]);

    std::vector<const Candidate*> list;
    for (const Candidate& c : candidates(mode)) list.push_back(&c);
    std::vector<const Candidate*> chosen;
    const bool kept = sorted.size() <= list.size() && assign(sorted, list, true, chosen);
    // More colours than candidates: the nearest, shared.
    if (!kept && (sorted.size() > list.size() || !assign(sorted, list, false, chosen))) {
        chosen.clear();
        for (const Lab& lab : sorted) {
            const Candidate* best = list.front();
            for (const Candidate* c : list)
                if (distance(lab, *c) < distance(lab, *best)) best = c;
            chosen.push_back(best);
        }
    }
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t rgb = dac_colours[i] & 0xFFFFFF;
        if (!used[static_cast<std::size_t>(i)] || rgb == 0) continue;
        const std::size_t at = static_cast<std::size_t>(std::lower_bound(rgbs.begin(), rgbs.end(), rgb) - rgbs.begin());
        const std::size_t rank = static_cast<std::size_t>(std::find(order.begin(), order.end(), at) - order.begin());
        looks[static_cast<std::size_t>(i)] = chosen[rank]->look;
    }
    return kept;
}

}  // namespace kalvorin::front_ends
