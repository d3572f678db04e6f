// List numbering and markers, drop capital runs and leader tiling.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>

#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace text_layout::detail {

namespace {

// Levels past 8 count as 8. The result indexes ListCounters::count, which therefore needs at least
// nine places.
std::size_t level_of(const richtext::ParagraphStyle& style) {
    return std::min<std::size_t>(style.list_level, 8);
}

}  // namespace

// Counts a to z, then aa, with no digit for zero, hence the decrement before each remainder: 28
// becomes 27, giving 'b', then 1 becomes 0, giving 'a', so "ab". Zero gives an empty string.
std::string to_letters(std::uint32_t n) {
    std::string out;
    std::uint64_t v = n;
    while (v > 0) {
        --v;
        out.insert(out.begin(), char('a' + v % 26));
        v /= 26;
    }
    return out;
}

// Takes the largest value that still fits, so the pairs must stay in descending order: 1994 gives
// m, cm, xc, iv.
std::string to_roman(std::uint32_t n) {
    static constexpr std::pair<std::uint32_t, std::string_view> table[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"},
    };
    std::string out;
    for (const auto& [value, letters] : table)
        while (n >= value) {
            out += letters;
            n -= value;
        }
    return out;
}

// Advances the counters in c, so it is to be called once for each paragraph, in document order. A
// paragraph outside any list restarts the numbering of every level.
std::optional<std::string> list_marker_text(const richtext::ParagraphStyle& style, ListCounters& c) {
    if (style.list == richtext::ListKind::None) {
        c.count.fill(0);
        return std::nullopt;
    }
    const std::size_t level = level_of(style);
    if (style.list == richtext::ListKind::Bullet) {
        // The bullet's own level keeps its count, so numbering at that level resumes after it.
        for (std::size_t l = level + 1; l < c.count.size(); ++l) c.count[l] = 0;
        static constexpr std::string_view bullets[] = {"•", "◦", "▪"};
        return std::string(bullets[level % 3]);
    }
    std::uint32_t& n = c.count[level];
    // Stops at the maximum, since wrapping to 0 would leave letters and roman markers with only
    // their dot.
    if (n < UINT32_MAX) ++n;
    if (style.list_level <= 7)
        for (std::size_t l = level + 1; l < c.count.size(); ++l) c.count[l] = 0;
    switch (level % 3) {
        case 0: return std::to_string(n) + ".";
        case 1: return to_letters(n) + ".";
        default: return to_roman(n) + ".";
    }
}

// Pass list_marker_x the original style, not this one, which has lost first_indent and already
// holds the level's indent. With left 10, first -18 and level 1, text starts at 34 and the marker
// at 16.
richtext::ParagraphStyle list_effective_style(const richtext::ParagraphStyle& style) {
    richtext::ParagraphStyle s = style;
    s.left_indent += 24.0 * double(level_of(style));
    s.first_indent = 0.0;
    return s;
}

double list_marker_x(const richtext::ParagraphStyle& style) {
    return std::max(0.0, style.left_indent + style.first_indent + 24.0 * double(level_of(style)));
}

void insert_drop_cap(const richtext::ParagraphStyle& style, std::span<const richtext::TextRun> own_runs,
                     std::vector<richtext::TextRun>& runs) {
    if (style.drop_lines < 2) return;
    double largest = 1.0;
    for (const richtext::TextRun& r : own_runs) largest = std::max(largest, r.size);
    double lh = largest * (style.leading > 0 ? style.leading : 1.2);
    if (style.line_exact && *style.line_exact > 0.5) lh = *style.line_exact;
    const std::size_t count = std::max<std::size_t>(style.drop_chars, 1);

    const auto it = std::find_if(runs.begin(), runs.end(), [](const richtext::TextRun& r) { return !r.text.empty(); });
    if (it == runs.end()) return;
    const auto [cap, rest] = utf8::split(it->text, count);
    bool visible = false;
    for (char32_t c : utf8::chars(cap))
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) visible = true;
    if (!visible) return;

    richtext::TextRun capital = *it;
    capital.text = std::string(cap);
    // Three lines of height 12 give 36 / 0.76, a size of about 47.4.
    capital.size = double(style.drop_lines) * lh / 0.76;
    capital.top_align = true;
    capital.no_line_height = true;
    capital.baseline_shift = 0.0;
    if (rest.empty()) {
        *it = std::move(capital);
    } else {
        // The capital already has its own copy of the text that cap views. The insert comes last,
        // as it may invalidate the iterator.
        it->text = std::string(rest);
        runs.insert(it, std::move(capital));
    }
}

}  // namespace text_layout::detail

namespace text_layout {

// Positions run from the right end leftwards, in descending order. With x 0, width 20, advance 3
// and size 10, step is 3 and spacing 3.3, giving 17, 13.7, 10.4, 7.1, 3.8 and 0.5.
std::vector<double> leader_positions(double x, double width, double glyph_advance, double size) {
    // Bounds the glyphs of one leader: a 10,000,000-point line at a tiny size
    // would otherwise ask for billions.
    constexpr double kMaxGlyphs = 100000;
    std::vector<double> out;
    const double step = std::max(glyph_advance, 0.12 * size);
    const double spacing = std::max(step, 0.33 * size);
    if (!std::isfinite(x) || !std::isfinite(width) || !std::isfinite(step) || !(spacing > 0)) return out;
    if (width / spacing > kMaxGlyphs) return out;
    for (double xi = x + width - step; xi >= x; xi -= spacing) {
        // Far from the origin a small spacing may not change xi at all.
        if (!out.empty() && !(xi < out.back())) break;
        out.push_back(xi);
    }
    return out;
}

}  // namespace text_layout
