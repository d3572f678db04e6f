// The line breaker on hostile rich text: sizes, spacing, indents, tab stops,
// obstacles and widths as a project file or an import may carry them (NaN,
// infinities, zero, negative). It must end, and every line keeps caret stops
// in text order. Laid out again after an edit, taking unchanged paragraphs
// from its first layout, it gives what a fresh layout gives, bit for bit.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "text/richtext.h"
#include "text/text_layout.h"
#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace {

// Fixed metrics (0.5 × size per character); font 3 is missing.
class FixedShaper : public text_layout::detail::Shaper {
public:
    // The number returned only tells faces apart: shape and glyph_top ignore it, so fonts 0 to 2
    // measure alike.
    std::optional<std::size_t> face(const richtext::TextRun& run) override {
        if (run.font == 3) return std::nullopt;
        return std::size_t(run.font);
    }
    // One glyph for each code point, with the code point as its id. At size 12 three characters
    // stand at 0, 6 and 12 and advance 18. A NaN or negative size passes straight into the
    // metrics. The result depends on text and size alone, which lets two layouts be compared bit
    // for bit.
    text_layout::detail::ShapedText shape(std::size_t, std::string_view text, double size) override {
        text_layout::detail::ShapedText s;
        float x = 0;
        const float adv = float(0.5 * size);
        for (char32_t c : utf8::chars(text)) {
            s.glyphs.push_back({std::uint32_t(c), x, 0.0f});
            x += adv;
        }
        s.advance = x;
        s.ascent = float(0.8 * size);
        s.descent = float(0.2 * size);
        s.cap_height = float(0.7 * size);
        return s;
    }
    // Lies between the cap height of 0.7 and the ascent of 0.8, so the three can be told apart in
    // a result.
    std::optional<double> glyph_top(std::size_t, std::uint32_t, double size) override { return 0.75 * size; }
};

// Equal, or both the same NaN: layouts of hostile input may hold NaN.
bool same(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The sizes are compared first, since the loop indexes both spans with one counter.
bool same(std::span<const text_layout::PlacedGlyph> a, std::span<const text_layout::PlacedGlyph> b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i].x, b[i].x) || a[i].id != b[i].id || a[i].ch != b[i].ch) return false;
    return true;
}

// Goes from the line's own numbers to its caret stops, segments and list marker. Text positions
// and indices are compared as they are; measures go through the bitwise overload, where 0.0 and
// -0.0 differ.
bool same(const text_layout::LineRef& a, const text_layout::LineRef& b) {
    if (!same(a.baseline(), b.baseline()) || !same(a.ascent(), b.ascent()) || !same(a.descent(), b.descent()) ||
        a.start() != b.start() || a.paragraph() != b.paragraph())
        return false;
    const text_layout::Stops sa = a.stops(), sb = b.stops();
    if (sa.size() != sb.size()) return false;
    for (std::size_t i = 0; i < sa.size(); ++i)
        if (sa[i].pos != sb[i].pos || !same(sa[i].x, sb[i].x)) return false;
    const auto& ga = a.segments();
    const auto& gb = b.segments();
    if (ga.size() != gb.size()) return false;
    for (std::size_t i = 0; i < ga.size(); ++i) {
        const text_layout::Segment &x = ga[i], &y = gb[i];
        if (!same(x.glyphs, y.glyphs) || !same(x.size, y.size) || !same(x.scale_x, y.scale_x) ||
            !same(x.shift, y.shift) || !same(x.x, y.x) || !same(x.width, y.width) || x.fill != y.fill ||
            x.font != y.font || x.embedded != y.embedded)
            return false;
    }
    // Both lines must have a marker or both lack one; after this test a marker in the first means
    // that the second can be read too.
    if (bool(a.marker()) != bool(b.marker())) return false;
    return !a.marker() || (same(a.marker()->glyphs, b.marker()->glyphs) && same(a.marker()->x, b.marker()->x) &&
                           same(a.marker()->size, b.marker()->size));
}

// The top of the comparison: totals and line count first, then line by line.
bool same(const text_layout::LaidOut& a, const text_layout::LaidOut& b) {
    if (a.stopped_at != b.stopped_at || !same(a.width, b.width) || !same(a.height, b.height) ||
        a.lines.size() != b.lines.size())
        return false;
    for (std::size_t i = 0; i < a.lines.size(); ++i)
        if (!same(a.lines[i], b.lines[i])) return false;
    return true;
}

// One draw in eight gives zero, one a value from -100 to 0, one any double at all, and the other
// five an ordinary value up to 60, so that most layouts still get as far as breaking lines.
double number(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: return 0.0;
        case 1: return -in.ConsumeFloatingPointInRange(0.0, 100.0);
        case 2: return in.ConsumeFloatingPoint<double>();  // any value, NaN and infinities included
        default: return in.ConsumeFloatingPointInRange(0.0, 60.0);
    }
}

}  // namespace

// The input is used up in a fixed order, so a draw added or moved changes what saved inputs mean.
// Once it runs out, ranged draws give their lower bound: an empty input has no paragraphs and a
// width of 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const char* const langs[] = {"en", "en-GB", "de", "zh", "", "fi", "el"};
    richtext::RichText rt;
    // The small counts bound the work: at most 6 × 4 runs of 80 bytes, 1920 bytes before repair.
    const int paras = in.ConsumeIntegralInRange(0, 6);
    for (int p = 0; p < paras; ++p) {
        richtext::Paragraph para;
        auto& st = para.style;
        // Cast straight to the enum, so values past the range are not tried until the range is
        // widened.
        st.align = richtext::Align(in.ConsumeIntegralInRange(0, 3));
        st.leading = number(in);
        if (in.ConsumeBool()) st.line_exact = number(in);
        st.space_before = number(in);
        st.space_after = number(in);
        st.left_indent = number(in);
        st.first_indent = number(in);
        st.right_indent = number(in);
        st.list = richtext::ListKind(in.ConsumeIntegralInRange(0, 2));
        st.list_level = in.ConsumeIntegral<std::uint8_t>();
        st.auto_hyphenate = in.ConsumeBool();
        st.language = langs[in.ConsumeIntegralInRange<std::size_t>(0, std::size(langs) - 1)];
        // Drawn apart from the character count, so either may be zero while the other is not.
        st.drop_lines = in.ConsumeIntegralInRange(0, 5);
        st.drop_chars = in.ConsumeIntegralInRange(0, 3);
        const int tabs = in.ConsumeIntegralInRange(0, 3);
        // Stops come in no order and may repeat or be NaN. The braces matter: they evaluate from
        // left to right, so one input gives the same stop under every compiler.
        for (int t = 0; t < tabs; ++t)
            st.tab_stops.push_back({number(in), richtext::TabAlign(in.ConsumeIntegralInRange(0, 3)),
                                    richtext::TabLeader(in.ConsumeIntegralInRange(0, 3))});
        const int runs = in.ConsumeIntegralInRange(0, 4);
        for (int r = 0; r < runs; ++r) {
            richtext::TextRun run;
            // Raw bytes are turned into valid UTF-8 first; the text may be empty.
            run.text = utf8::repair(in.ConsumeRandomLengthString(80));
            run.font = in.ConsumeIntegralInRange(0, 3);
            run.size = number(in);
            run.tracking = in.ConsumeBool() ? number(in) : 0.0;
            run.baseline_shift = in.ConsumeBool() ? number(in) : 0.0;
            run.scale_x = in.ConsumeBool() ? number(in) : 1.0;
            run.all_caps = in.ConsumeBool();
            run.small_caps = in.ConsumeBool();
            run.hidden = in.ConsumeBool();
            run.top_align = in.ConsumeBool();
            run.no_line_height = in.ConsumeBool();
            para.runs.push_back(std::move(run));
        }
        rt.paragraphs.push_back(std::move(para));
    }
    std::vector<text_layout::WrapObstacle> obstacles;
    const int obs = in.ConsumeIntegralInRange(0, 3);
    for (int o = 0; o < obs; ++o) {
        // A triangle whose corners may coincide or be NaN. When from_bez gives nothing, the
        // obstacle is left out.
        geom::BezPath path;
        path.move_to({number(in), number(in)});
        path.line_to({number(in), number(in)});
        path.line_to({number(in), number(in)});
        path.close_path();
        if (auto w = text_layout::WrapObstacle::from_bez(path, {number(in), number(in), number(in), number(in)}))
            obstacles.push_back(std::move(*w));
    }
    // A global, so it is set anew for each input: a value left from the last one would make a
    // crash depend on the order of inputs. It then stays the same for all the layouts compared
    // below.
    text_layout::WRAP_MIN_EM = in.ConsumeBool() ? 7.0 : 2.0;
    const double width = number(in);
    const double limit = number(in);
    const bool stop = in.ConsumeBool();

    FixedShaper shaper;
    // That this returns is part of the test; an endless loop shows as the fuzzer's timeout.
    const auto lo = text_layout::detail::layout_with(rt, shaper, obstacles, width, limit, stop);
    for (const text_layout::LineRef line : lo.lines) {
        const text_layout::Stops stops = line.stops();
        // A line without text needs a stop as well, or the caret could not stand on it.
        if (stops.empty()) __builtin_trap();
        // Stops run in text order; equal positions may repeat.
        for (std::size_t k = 1; k < stops.size(); ++k)
            if (stops[k].pos < stops[k - 1].pos) __builtin_trap();
    }
    (void)lo.caret_at(3);
    (void)lo.index_at(10, 10);
    (void)lo.move_vertical(2, 1);

    // An edit: a character typed into one paragraph, or one paragraph taken out.
    text_layout::LayoutMemo memo;
    // The same value goes to the call that fills the memo and to the one that reads it.
    const std::uint64_t fonts[] = {1};
    (void)text_layout::detail::layout_with(rt, shaper, obstacles, width, limit, stop, {}, fonts, &memo);
    richtext::RichText edited = rt;
    if (!edited.paragraphs.empty()) {
        // The check above keeps size() - 1 from wrapping round when there are no paragraphs.
        const std::size_t p = in.ConsumeIntegralInRange<std::size_t>(0, edited.paragraphs.size() - 1);
        // Taking out paragraph 1 of three moves the old paragraph 2 to index 1, so reuse has to
        // cope with shifted indices. A chosen paragraph without runs is left unedited.
        if (in.ConsumeBool()) edited.paragraphs.erase(edited.paragraphs.begin() + std::ptrdiff_t(p));
        else if (!edited.paragraphs[p].runs.empty()) edited.paragraphs[p].runs.back().text += "x";
    }
    const text_layout::LayoutMemo* previous[] = {&memo};
    // Reads the first layout's memo and records none. The next call has the same arguments but no
    // memo, so a difference can only come from reuse.
    const auto kept = text_layout::detail::layout_with(edited, shaper, obstacles, width, limit, stop, previous, fonts,
                                                       nullptr);
    const auto fresh = text_layout::detail::layout_with(edited, shaper, obstacles, width, limit, stop);
    if (!same(kept, fresh)) __builtin_trap();
    return 0;
}
