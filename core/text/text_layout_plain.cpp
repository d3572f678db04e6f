// Plain paragraphs laid out straight from their shaped runs: the same
// breaking, planning and placing as over pieces, reading each character's
// glyph and advance where shaping left them.
#include <algorithm>

#include "base/utf8.h"
#include "text/text_layout_detail.h"

namespace text_layout::detail {

namespace {

struct Decoded {
    char32_t ch;
    std::uint32_t len;
    bool space;
};

inline Decoded decode_at(const unsigned char* bytes, std::size_t size, std::size_t pos) {
    const unsigned char b = bytes[pos];
    if (b < 0x80) [[likely]]
        return {b, 1, b == ' ' || unsigned(b - 0x09) < 5};
    const utf8::Decoded d = utf8::decode({reinterpret_cast<const char*>(bytes), size}, pos);
    return {d.cp, d.len, white_space(d.cp)};
}

inline bool space_byte(const unsigned char* bytes, std::size_t size, std::size_t pos) {
    const unsigned char b = bytes[pos];
    if (b < 0x80) [[likely]]
        return (b == ' ') | (unsigned(b - 0x09) < 5);
    return white_space(utf8::decode({reinterpret_cast<const char*>(bytes), size}, pos).cp);
}

// A run's fields in locals, so that loops writing doubles keep them in registers.
struct RunView {
    const unsigned char* bytes;
    std::size_t size;
    const text::Glyph* glyphs;
    double end, tracking, scale;
    explicit RunView(const PlainRun& r)
        : bytes(r.bytes), size(r.size), glyphs(r.glyphs), end(r.end), tracking(r.tracking), scale(r.scale) {}

    // As pieces take it: the glyph's x to the next glyph's, or to the run's pen after its last character.
    double advance(std::size_t after, std::uint32_t k) const {
        const double g_next = after < size ? glyphs[k + 1].x : end;
        return (g_next - glyphs[k].x + tracking) * scale;
    }
};

}  // namespace

PlainText::Char PlainText::read(const PlainAt& at) const {
    const RunView r(runs[at.run]);
    const Decoded d = decode_at(r.bytes, r.size, at.pos);
    return {r.advance(at.pos + d.len, at.k), r.glyphs[at.k].id, d.ch, d.len, d.space};
}

bool PlainText::space_at(const PlainAt& at) const {
    const PlainRun& r = runs[at.run];
    return space_byte(r.bytes, r.size, at.pos);
}

PlainFill fill_plain(const PlainText& t, PlainAt at, double w, std::size_t first_point) {
    const std::uint32_t n = t.chars;
    const auto run_count = std::uint32_t(t.runs.size());
    double total = 0, content = 0;
    std::size_t spaces = 0, content_spaces = 0;
    std::uint32_t trail = at.i;
    // The last break, after a word followed by a space or at a hyphenation
    // point; 0 for none yet, as a break always follows some character.
    PlainAt brk{0, 0, 0, 0};
    bool brk_hyphen = false;
    double brk_content = 0;
    std::size_t brk_spaces = 0;
    // The hyphenation points still to come.
    auto point = t.points.begin() + std::ptrdiff_t(first_point);
    for (std::uint32_t run = at.run; run < run_count; ++run) {
        const RunView r(t.runs[run]);
        const RunStyle& st = t.styles[t.runs[run].style];
        const unsigned char* const bytes = r.bytes;
        const std::size_t size = r.size;
        const bool space_after = run + 1 < run_count && space_byte(t.runs[run + 1].bytes, t.runs[run + 1].size, 0);
        std::size_t pos = run == at.run ? at.pos : 0;
        std::uint32_t k = run == at.run ? at.k : 0;
        const std::uint32_t first = t.runs[run].first;
        const bool ascii = t.runs[run].ascii;
        while (pos < size) {
            // The character before the next hyphenation point takes the way
            // below, which adds the point after it.
            std::size_t last = size - 1;
            if (point != t.points.end() && *point - 1 - first < last) last = *point - 1 - first;
            if (ascii && pos < last) {
                // Characters with one byte and one glyph each, followed by one
                // in the same run and by no hyphenation point. Content and
                // trail are not followed here but worked out after: they are
                // those of the last character that is not a space, which is
                // either the last one gone over or the last word end. A
                // character that would pass the width is left to the way
                // below, which ends lines.
                const std::size_t start = pos;
                const text::Glyph* const glyphs = r.glyphs;
                const double tracking = r.tracking, scale = r.scale;
                // The last word end of this loop in [1]; [0] takes the writes
                // of other characters, so that word ends cost no branch.
                struct WordEnd {
                    std::size_t pos;  // after it
                    double content;
                    std::size_t spaces;
                };
                WordEnd ends[2] = {{0, 0, 0}, {0, 0, 0}};
                for (; pos < last; ++pos) {
                    const unsigned char b = bytes[pos];
                    const bool space = (b == ' ') | (unsigned(b - 0x09) < 5);
                    const double sum = total + (double(glyphs[pos + 1].x) - glyphs[pos].x + tracking) * scale;
                    if (!(sum <= w)) [[unlikely]]
                        break;
                    total = sum;
                    spaces += space;
                    const unsigned char nb = bytes[pos + 1];
                    const bool take = (!space) & ((nb == ' ') | (unsigned(nb - 0x09) < 5));
                    ends[take] = {pos + 1, total, spaces};
                }
                if (pos > start) {
                    const unsigned char b = bytes[pos - 1];
                    if (!((b == ' ') | (unsigned(b - 0x09) < 5))) {
                        content = total;
                        content_spaces = spaces;
                        trail = first + std::uint32_t(pos);
                    } else if (ends[1].pos != 0) {
                        content = ends[1].content;
                        content_spaces = ends[1].spaces;
                        trail = first + std::uint32_t(ends[1].pos);
                    }
                }
                if (ends[1].pos != 0) {
                    const auto at_end = std::uint32_t(ends[1].pos);
                    brk = {run, at_end, ends[1].pos, first + at_end};
                    brk_hyphen = false;
                    brk_content = ends[1].content;
                    brk_spaces = ends[1].spaces;
                }
                k = std::uint32_t(pos);
            }
            // One character.
            const std::uint32_t i = first + k;
            const Decoded c = decode_at(bytes, size, pos);
            const std::size_t after = pos + c.len;
            total += r.advance(after, k);
            spaces += c.space;
            content = c.space ? content : total;
            content_spaces = c.space ? content_spaces : spaces;
            trail = c.space ? trail : i + 1;
            // Where the next character is, past the run's end into the next run.
            const bool run_end = after == size;
            const PlainAt next{run_end ? run + 1 : run, run_end ? 0 : k + 1, run_end ? 0 : after, i + 1};
            const bool point_after = point != t.points.end() && *point == i + 1;
            if (!(content <= w)) [[unlikely]] {
                if (brk.i != 0) return {brk, brk.i, brk_content, brk_spaces, brk_hyphen, false};
                // The point after this character would start the next line.
                return {next, trail, content, content_spaces, false, point_after};
            }
            const bool take = !c.space & (run_end ? space_after : space_byte(bytes, size, after));
            brk = take ? next : brk;
            brk_hyphen = take ? false : brk_hyphen;
            brk_content = take ? content : brk_content;
            brk_spaces = take ? content_spaces : brk_spaces;
            if (point_after) {
                // A letter is always before a point and after it: the point
                // breaks when its hyphen fits.
                if (content + (st.hyphen_width + st.tracking) <= w) {
                    brk = next;
                    brk_hyphen = true;
                    brk_content = content;
                    brk_spaces = content_spaces;
                }
                ++point;
            }
            pos = after;
            ++k;
        }
    }
    return {PlainAt{run_count, 0, 0, n}, trail, content, content_spaces, false, false};
}

namespace {

// The style of the run holding character i, from the run `from` on.
const RunStyle& style_at(const PlainText& t, std::uint32_t from, std::uint32_t i) {
    while (from + 1 < t.runs.size() && t.runs[from + 1].first <= i) ++from;
    return t.styles[t.runs[from].style];
}

}  // namespace

PlainLine plan_plain(const PlainText& t, PlainAt from, std::size_t first_point, const PlainFill& fill,
                     richtext::Align align, double seg_x, double seg_width, double spacing,
                     std::optional<double> exact, double& y, bool last_line) {
    PlainLine plan;
    plan.from = from;
    plan.first_point = first_point;
    plan.end = fill.end.i;
    plan.trail = fill.trail;
    plan.hyphen = fill.hyphen;
    // Every run's characters count alike for the line height.
    double size = 1.0;
    double ascent = 0, descent = 0, any_ascent = 0;
    for (std::uint32_t r = from.run; r < t.runs.size() && t.runs[r].first < plan.end; ++r) {
        const RunStyle& st = t.styles[t.runs[r].style];
        ++plan.seg_bound;
        size = std::max(size, st.look.size);
        any_ascent = std::max(any_ascent, st.ascent);
        ascent = std::max(ascent, st.ascent);
        descent = std::max(descent, st.descent);
    }
    if (ascent == 0) ascent = any_ascent;
    plan.baseline = line_baseline(y, ascent, descent, spacing, exact);
    plan.ascent = ascent;
    plan.descent = descent;
    plan.glyphs = plan.trail - from.i - std::min<std::size_t>(fill.spaces, plan.trail - from.i) + plan.hyphen;
    // Each hyphenation point has a stop: those inside the line, and the one it ends at.
    std::size_t after = first_point;
    while (after < t.points.size() && t.points[after] <= plan.end) ++after;
    plan.points = after - first_point;

    double content = fill.content;
    if (plan.hyphen) {
        const RunStyle& st = style_at(t, from.run, plan.trail - 1);
        content += st.hyphen_width + st.tracking;
    }
    const double free = std::max(seg_width - content, 0.0);
    double x = seg_x;
    switch (align) {
        case richtext::Align::Left: break;
        case richtext::Align::Center: x += free / 2; break;
        case richtext::Align::Right: x += free; break;
        case richtext::Align::Justify:
            if (!last_line && fill.spaces > 0) plan.justify_extra = free / double(fill.spaces);
            break;
    }
    plan.x = x;
    return plan;
}

void place_plain(const PlainText& t, const PlainLine& plan, LineSink& sink, Line& line) {
    Segment* const first_segment = sink.segment;
    Segment* next_segment = sink.segment;
    CaretStop* const first_stop = sink.stop;
    CaretStop* stop = first_stop;
    PlacedGlyph* glyph = sink.glyph;
    PlacedGlyph* seg_glyphs = glyph;
    Segment* seg = nullptr;
    std::uint32_t seg_style = 0;
    double seg_x0 = 0;
    double x = plan.x;
    PlainAt at = plan.from;
    const std::uint32_t trail = plan.trail;
    auto point = t.points.begin() + std::ptrdiff_t(plan.first_point);
    const RunStyle* last_style = nullptr;
    while (at.i < trail) {
        const PlainRun& r = t.runs[at.run];
        const RunStyle& st = t.styles[r.style];
        last_style = &st;
        const double shift = st.baseline_shift;
        if (!seg || seg->shift != shift || (r.style != seg_style && !same_look(*seg, st.look))) {
            if (seg) {
                seg->glyphs = {seg_glyphs, glyph};
                seg->width = x - seg_x0;
            }
            seg = next_segment++;
            static_cast<SegmentAttrs&>(*seg) = st.look;
            seg->glyphs = {};
            seg->fill = std::nullopt;
            seg->x = x;
            seg->shift = shift;
            seg_x0 = x;
            seg_glyphs = glyph;
            seg_style = r.style;
        }
        const double justify = st.look.scale_x > 0.01 ? plan.justify_extra : 0.0;
        const std::uint32_t run_end = std::min(trail, r.first + r.chars);
        // The ASCII way goes up to the run's last character, which takes the way below.
        const std::uint32_t hot_end = r.ascii ? std::min(run_end, r.first + r.chars - 1) : 0;
        const RunView v(r);
        const unsigned char* const bytes = v.bytes;
        const std::size_t size = v.size;
        const text::Glyph* const glyphs = v.glyphs;
        const double tracking = v.tracking, scale = v.scale;
        const double extra[2] = {0.0, justify};  // by space, picked without a branch
        std::size_t pos = at.pos;
        std::uint32_t k = at.k;
        std::uint32_t i = at.i;
        while (i < run_end) {
            const std::uint32_t next_point = point != t.points.end() ? *point : ~std::uint32_t{0};
            if (i == next_point) {
                // A hyphenation point inside the line adds its stop and nothing else.
                *stop++ = {i, x};
                ++point;
                continue;
            }
            if (i < hot_end) {
                // One byte and one glyph a character. Written without branches
                // on spaces: a space's glyph is written and overwritten by the
                // next glyph, which the line has since it ends with a character
                // that is not a space.
                const std::uint32_t stop_at = std::min(hot_end, next_point);
                for (; i < stop_at; ++i, ++pos) {
                    const unsigned char b = bytes[pos];
                    const bool space = (b == ' ') | (unsigned(b - 0x09) < 5);
                    const double advance = (double(glyphs[pos + 1].x) - glyphs[pos].x + tracking) * scale;
                    *stop++ = {i, x};
                    *glyph = {x - seg_x0, glyphs[pos].id, b};
                    glyph += !space;
                    x += advance + extra[space];
                }
                k = std::uint32_t(pos);
                continue;
            }
            const Decoded c = decode_at(bytes, size, pos);
            pos += c.len;
            const double advance = v.advance(pos, k);
            *stop++ = {i, x};
            *glyph = {x - seg_x0, glyphs[k].id, c.ch};
            glyph += !c.space;
            x += advance + (c.space ? justify : 0.0);
            ++i;
            ++k;
        }
        if (pos == size) at = {at.run + 1, 0, 0, run_end};
        else at = {at.run, k, pos, run_end};
    }
    if (plan.hyphen) {
        // The line ends at a hyphenation point: its stop, then its hyphen.
        *stop++ = {trail, x};
        const double adv = last_style->hyphen_width + last_style->tracking;
        if (last_style->hyphen_glyph != 0 && adv > 0) *glyph++ = {x - seg_x0, last_style->hyphen_glyph, U'\u00AD'};
        x += adv;
    }
    seg->glyphs = {seg_glyphs, glyph};
    seg->width = x - seg_x0;

    // Spaces after the last character take stops but no room in the segment.
    std::uint32_t last = trail;
    while (at.i < plan.end) {
        const PlainText::Char c = t.read(at);
        *stop++ = {at.i, x};
        last = at.i + 1;
        x += c.advance;
        at = t.next(at, c.len);
    }
    *stop++ = {last, x};

    line = Line{};
    line.segments = {first_segment, next_segment};
    line.stops = {first_stop, stop};
    line.baseline = plan.baseline;
    line.ascent = plan.ascent;
    line.descent = plan.descent;
    line.start = plan.from.i;
    sink.segment = next_segment;
    sink.glyph = glyph;
    sink.stop = stop;
}

}  // namespace text_layout::detail
