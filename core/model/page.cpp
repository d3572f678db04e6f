/*
 * Turns page sizes, orientations and body templates into stored names, point dimensions and body
 * rectangles, and back again from names. Names are looked up by enumerator or variant index, so
 * the tables in the header must keep the declaration order. Body placement takes a page's width
 * and height in points, cuts off the margins, and lays the template's blocks in the box that is
 * left. An import goes the other way, from measured columns to a template whose fractions are
 * later scaled to that box.
 */
#include "model/page.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/numeric.h"

namespace page {

std::string_view label(PageSize s) noexcept {
    // A value past the last enumerator is clamped to the last entry and reads "Custom".
    return kPageSizeNames[std::min<std::size_t>(static_cast<std::size_t>(s), kPageSizeNames.size() - 1)];
}

std::string_view name(PageSize s) noexcept { return label(s); }

std::string_view name(Orientation o) noexcept {
    return kOrientationNames[o == Orientation::Landscape ? 1 : 0];
}

std::optional<PageSize> parse_page_size(std::string_view s) noexcept {
    // The match is exact and case-sensitive; the index found becomes the enumerator.
    for (std::size_t i = 0; i < kPageSizeNames.size(); ++i)
        if (kPageSizeNames[i] == s) return static_cast<PageSize>(i);
    return std::nullopt;
}

std::optional<Orientation> parse_orientation(std::string_view s) noexcept {
    for (std::size_t i = 0; i < kOrientationNames.size(); ++i)
        if (kOrientationNames[i] == s) return static_cast<Orientation>(i);
    return std::nullopt;
}

std::optional<std::pair<double, double>> dimensions(PageSize s) noexcept {
    switch (s) {
        case PageSize::Letter: return std::pair{612.0, 792.0};
        case PageSize::Legal: return std::pair{612.0, 1008.0};
        case PageSize::Tabloid: return std::pair{792.0, 1224.0};
        case PageSize::A3: return std::pair{mm_to_pt(297), mm_to_pt(420)};
        // 210 mm · 72 / 25.4 gives about 595.28 points, and 297 mm about 841.89.
        case PageSize::A4: return std::pair{mm_to_pt(210), mm_to_pt(297)};
        case PageSize::A5: return std::pair{mm_to_pt(148), mm_to_pt(210)};
        case PageSize::A6: return std::pair{mm_to_pt(105), mm_to_pt(148)};
        case PageSize::Postcard: return std::pair{288.0, 432.0};
        case PageSize::Square: return std::pair{576.0, 576.0};
        case PageSize::Custom: return std::nullopt;
    }
    return std::nullopt;
}

std::pair<double, double> dimensions(PageSize s, std::pair<double, double> custom, Orientation o) noexcept {
    auto wh = dimensions(s).value_or(custom);
    // The swap is unconditional, so a custom size is turned too: 612 × 792 becomes 792 × 612, and
    // one already wider than tall becomes upright.
    if (o == Orientation::Landscape) std::swap(wh.first, wh.second);
    return wh;
}

std::vector<BodyRect> PageTemplate::body_blocks(const page::Margins& m, std::size_t page_index, double width,
                                                double height) const {
    const double L = m.left, T = m.top;
    // The floor of 50 keeps the box usable when margins eat up the page; the blocks may then reach
    // past the margins. A 612 × 792 page with margins of 36 gives w = 540, h = 720 and a gutter g
    // = 27.
    const double w = std::max(width - m.left - m.right, 50.0);
    const double h = std::max(height - m.top - m.bottom, 50.0);
    const double g = 0.05 * w;
    std::vector<BodyRect> out;

    const auto columns = [&](std::size_t k) {
        // With w = 540, two columns are (540 − 27) / 2 = 256.5 wide, the second starting 283.5
        // from the left margin. From 17 columns on the floor of 8 applies and the row overruns the
        // box. k must be at least 1, since k - 1 is unsigned.
        const double c = std::max((w - static_cast<double>(k - 1) * g) / static_cast<double>(k), 8.0);
        out.reserve(k);
        for (std::size_t i = 0; i < k; ++i) out.push_back({L + static_cast<double>(i) * (g + c), T, c, h});
    };

    std::visit(
        [&](const auto& t) {
            using V = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<V, Margins>) {
                out.push_back({L, T, w, h});
            } else if constexpr (std::is_same_v<V, TwoColumn>) {
                columns(2);
            } else if constexpr (std::is_same_v<V, Columns>) {
                columns(t.n == 0 ? 1 : t.n);
            } else if constexpr (std::is_same_v<V, Blocks>) {
                // A count of 0 still uses the first rectangle, and one above 8 stays within the
                // array.
                const std::size_t k = std::clamp<std::size_t>(t.n, 1, t.rects.size());
                for (std::size_t i = 0; i < k; ++i) {
                    const RelRect& r = t.rects[i];
                    out.push_back({L + static_cast<double>(r.x) * w, T + static_cast<double>(r.y) * h,
                                   std::max(static_cast<double>(r.w) * w, 8.0),
                                   std::max(static_cast<double>(r.h) * h, 50.0)});
                }
            } else if constexpr (std::is_same_v<V, Magazine>) {
                const double b = std::max(h / 3.0, 50.0);
                const double c = std::max((w - g) / 2.0, 50.0);
                const double d = std::max(h - b, 50.0);
                // Push order is flow order, so the band comes first on even pages and last on odd
                // ones. For h = 720 the band is 240 high and the columns 480.
                if (page_index % 2 == 0) {
                    out.push_back({L, T, w, b});
                    out.push_back({L, T + b, c, d});
                    out.push_back({L + g + c, T + b, c, d});
                } else {
                    out.push_back({L, T, c, d});
                    out.push_back({L + g + c, T, c, d});
                    out.push_back({L, T + d, w, b});
                }
            }
            // Blank: no body frames.
        },
        kind);
    return out;
}

PageTemplate PageTemplate::from_columns(std::span<const double> widths, std::span<const double> gaps) {
    const std::size_t n = widths.size();
    if (n <= 1) return Margins{};
    // Blocks holds eight rectangles, so from nine columns on the measured widths are dropped for
    // equal columns, capped at what the 8-bit count can hold.
    if (n >= 9) return Columns{static_cast<std::uint8_t>(std::min<std::size_t>(n, 255))};

    const auto gap = [&](std::size_t i) { return i < gaps.size() ? gaps[i] : 0.0; };
    double total = 0.0;
    for (double wd : widths) total += wd;
    // Only the n - 1 gaps between columns count; surplus ones are ignored and absent ones are
    // zero.
    for (std::size_t i = 0; i < std::min(gaps.size(), n - 1); ++i) total += gaps[i];
    // A total that is not a finite number (damaged widths) would give NaN
    // blocks; it is treated like an empty total.
    if (!(total > 0.0) || !std::isfinite(total)) {
        if (n == 2) return TwoColumn{};
        return Columns{static_cast<std::uint8_t>(n)};
    }

    Blocks blocks;
    blocks.n = static_cast<std::uint8_t>(n);
    double before = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        // Widths 200 and 300 with a gap of 20 total 520: the second block starts at 220 / 520 ≈
        // 0.423 and is 300 / 520 ≈ 0.577 wide.
        blocks.rects[j] = RelRect{numeric::to_f32(before / total), 0.0f, numeric::to_f32(widths[j] / total), 1.0f};
        before += widths[j] + gap(j);
    }
    return blocks;
}

std::string_view PageTemplate::name() const noexcept {
    return kTemplateNames[kind.index()];
}

std::optional<PageTemplate> PageTemplate::from_name(std::string_view s) noexcept {
    if (s == "Margins") return PageTemplate(Margins{});
    if (s == "Blank") return PageTemplate(Blank{});
    if (s == "TwoColumn") return PageTemplate(TwoColumn{});
    if (s == "Magazine") return PageTemplate(Magazine{});
    // "Columns" and "Blocks" end here too, as a name alone lacks their count or rectangles.
    return std::nullopt;
}

}  // namespace page
