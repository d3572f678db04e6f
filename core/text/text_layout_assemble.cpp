// Line assembly: one range of pieces in one free segment becomes a Line.
#include <algorithm>

#include "text/text_layout_detail.h"

namespace text_layout::detail {

bool same_look(const SegmentAttrs& a, const SegmentAttrs& b) {
    return a.embedded == b.embedded && a.font == b.font && a.size == b.size && a.color == b.color &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           a.strikethrough == b.strikethrough && a.dstrike == b.dstrike && a.underline_style == b.underline_style &&
           a.underline_color == b.underline_color && a.highlight == b.highlight && a.scale_x == b.scale_x &&
           a.effect == b.effect;
}

namespace {

bool is_decimal_mark(char32_t c) { return c == '.' || c == ','; }

}  // namespace

double tab_target(const Pieces& all, std::size_t j, std::size_t end) {
    const std::vector<Piece>& pieces = all.list;
    const Piece& p = pieces[j];
    double total = 0, before = 0;
    bool mark_found = false;
    for (std::size_t k = j + 1; k < end && !pieces[k].tab_align; ++k) {
        total += pieces[k].advance;
        if (is_decimal_mark(pieces[k].ch)) mark_found = true;
        if (!mark_found) before += pieces[k].advance;
    }
    double target = all.tab_pos(p);
    switch (p.align().value_or(richtext::TabAlign::Left)) {
        case richtext::TabAlign::Left: break;
        case richtext::TabAlign::Center: target -= total / 2; break;
        case richtext::TabAlign::Right: target -= total; break;
        case richtext::TabAlign::Decimal: target -= before; break;
    }
    return target;
}

LinePlan plan_line(const Pieces& all, std::size_t start, std::size_t end, richtext::Align align, double seg_x,
                   double seg_width, double spacing, std::optional<double> exact, double& y, bool last_line,
                   std::optional<double> known_content, std::optional<std::size_t> known_spaces) {
    const Piece* const pieces = all.list.data();
    const RunStyle* const styles = all.styles.data();
    LinePlan plan;
    plan.start = start;
    plan.end = end;
    // Leading spaces take no room; trailing spaces get stops but no segment.
    std::size_t trail = end;
    while (trail > start && pieces[trail - 1].is_space()) --trail;
    std::size_t lead = start;
    while (lead < trail && pieces[lead].is_space()) ++lead;
    const bool has_content = lead < trail;
    if (!has_content) lead = trail = start;
    plan.lead = lead;
    plan.trail = trail;

    // Metrics. A run's pieces share its style, so its sizes are taken once
    // per change of style; only the flags differ from piece to piece.
    double size = 1.0;
    double ascent = 0, descent = 0, any_ascent = 0;
    bool top_aligned = false;
    // At most one segment per change of style and two per piece that is not
    // plain (a tab, leader or top-aligned glyph): one for it, one after it.
    std::size_t seg_bound = 0;
    std::size_t extras = 0;
    // A run's pieces are consecutive, so the line's runs are the styles from
    // its first piece's to its last piece's (runs without pieces passed over).
    for (std::uint32_t k = pieces[start].style, last = pieces[end - 1].style; k <= last; ++k) {
        const RunStyle& st = styles[k];
        const std::size_t from = std::max<std::size_t>(start, st.first_piece);
        const std::size_t to = std::min<std::size_t>(end, st.end_piece);
        if (from >= to) continue;
        ++seg_bound;
        size = std::max(size, st.look.size);
        any_ascent = std::max(any_ascent, st.ascent);
        if (st.uniform) {
            ascent = std::max(ascent, st.ascent);
            descent = std::max(descent, st.descent);
            continue;
        }
        bool counted = false;
        for (std::size_t j = from; j < to; ++j) {
            const Piece& p = pieces[j];
            if (p.extra != kNoExtra) ++extras;
            if (p.is(kTopAlign)) top_aligned = true;
            else if (!p.is(kNoLineHeight) && !counted) {
                ascent = std::max(ascent, st.ascent);
                descent = std::max(descent, st.descent);
                counted = true;
            }
        }
    }
    if (ascent == 0) ascent = any_ascent;
    if (!has_content) {
        ascent = std::max(ascent, 0.8 * size);
        descent = std::max(descent, 0.2 * size);
    }
    plan.baseline = line_baseline(y, ascent, descent, spacing, exact);
    plan.ascent = ascent;
    plan.descent = descent;
    plan.top_aligned = top_aligned;

    double content_width = 0;
    std::size_t springs = 0, spaces = 0;
    bool tabbed = false;
    plan.seg_bound = has_content ? seg_bound + 2 * extras : 0;
    // The breaker's sum is the same sum when the line starts with its content;
    // springs and tabs are pieces with extras; spaces count only for Justify.
    const bool sum = !(known_content && lead == start);
    if (!sum) content_width = *known_content;
    const bool justified = align == richtext::Align::Justify && !last_line;
    const bool count_spaces = justified && !(known_spaces && lead == start);
    if (justified && !count_spaces) spaces = *known_spaces;
    // The spaces among the content, when known: they draw no glyph.
    std::size_t content_spaces = known_spaces && lead == start ? *known_spaces : 0;
    if (sum || extras > 0 || count_spaces) {
        spaces = 0;
        for (std::size_t j = lead; j < trail; ++j) {
            const Piece& p = pieces[j];
            if (sum) content_width += p.extra == kNoExtra ? p.advance : p.advance + all.extras[p.extra].gap_after;
            if (p.tab_align) tabbed = true;
            else if (p.is(kFill)) ++springs;
            if (p.is_space()) ++spaces;
        }
        content_spaces = spaces;
    }
    plan.glyph_bound = trail - lead - std::min(content_spaces, trail - lead);
    if (has_content && pieces[trail - 1].is_break_point()) content_width += all.hyphen_advance(pieces[trail - 1]);
    const double free = std::max(seg_width - content_width, 0.0);

    double x = seg_x;
    if (tabbed || springs > 0) {
        if (springs > 0) plan.spring_share = free / double(springs);
    } else {
        switch (align) {
            case richtext::Align::Left: break;
            case richtext::Align::Center: x += free / 2; break;
            case richtext::Align::Right: x += free; break;
            case richtext::Align::Justify:
                if (!last_line && spaces > 0) plan.justify_extra = free / double(spaces);
                break;
        }
    }
    plan.x = x;
    return plan;
}

void LineSink::seal(Line& line, Segment* segment_end, PlacedGlyph* glyph_end, CaretStop* stop_end, double baseline,
                    double ascent, double descent, std::uint32_t start) {
    line = Line{};
    line.segments = {segment, segment_end};
    line.stops = {stop, stop_end};
    line.baseline = baseline;
    line.ascent = ascent;
    line.descent = descent;
    line.start = start;
    segment = segment_end;
    glyph = glyph_end;
    stop = stop_end;
}

void place_line(const Pieces& all, const LinePlan& plan, LineSink& sink, Line& line,
                std::vector<Exclusion>& exclusions) {
    const Piece* const pieces = all.list.data();
    const RunStyle* const styles = all.styles.data();
    const std::size_t lead = plan.lead, trail = plan.trail, end = plan.end;
    const double justify_extra = plan.justify_extra;
    Segment* next_segment = sink.segment;
    CaretStop* stop = sink.stop;
    PlacedGlyph* glyph = sink.glyph;
    PlacedGlyph* seg_glyphs = glyph;  // where the current segment's glyphs begin
    Segment* seg = nullptr;
    double x = plan.x;
    double seg_x0 = 0;
    std::uint32_t seg_style = 0;  // the run style the current segment was started from
    // Whether a plain piece of seg_style joins the current segment as it is:
    // most pieces of a line do, and they take the short way below.
    bool seg_plain = false;
    double seg_justify = 0;  // the Justify extra its spaces take
    const auto close_segment = [&](double at) {
        seg->glyphs = {seg_glyphs, glyph};
        seg->width = at - seg_x0;
    };

    for (std::size_t j = lead; j < trail; ++j) {
        // The short way through the plain stretch of the current segment:
        // pieces of its run, and break points inside the line, which add
        // nothing but their stop (their advance is 0). It is written without
        // branches that hyphenation points would make hard to foresee: the
        // glyph is written always and kept only for a piece that draws one
        // (a later piece that draws one is still to come, so the write stays
        // within the glyphs counted for the line). The line's last piece
        // takes the long way, since a break point there shows its hyphen.
        if (seg_plain) {
            for (; j + 1 < trail; ++j) {
                const Piece& p = pieces[j];
                if (p.style != seg_style || !(p.flags & (kPlain | kBreakPoint))) break;
                *stop++ = {p.flat, x};
                *glyph = {x - seg_x0, p.glyph, p.ch};
                glyph += (p.flags & (kSpace | kBreakPoint)) == 0;
                x += p.advance + ((p.flags & kSpace) ? seg_justify : 0.0);
            }
        }
        const Piece& p = pieces[j];
        *stop++ = {p.flat, x};
        if (p.is_break_point() && j + 1 != trail) continue;  // a hyphenation point inside the line adds nothing
        const RunStyle& st = styles[p.style];
        double adv;
        if (p.is_break_point()) {
            adv = all.hyphen_advance(p);  // the visible hyphen at the line's end
        } else if (p.tab_align) {
            adv = std::max(tab_target(all, j, trail) - x, 1.0);
        } else if (p.is(kFill)) {
            adv = plan.spring_share;
        } else {
            adv = p.advance + (p.is_space() && st.look.scale_x > 0.01 ? justify_extra : 0.0);
        }
        if (p.extra != kNoExtra) adv += all.extras[p.extra].gap_after;  // the gap after a drop capital

        const double shift = st.baseline_shift + (plan.top_aligned ? plan.ascent - all.top(p) : 0.0);
        const bool fill = p.is(kFill);
        if (!seg || fill || seg->fill || seg->shift != shift || (p.style != seg_style && !same_look(*seg, st.look))) {
            if (seg) close_segment(x);
            seg = next_segment++;
            // Copied straight from the run's look: a whole Segment made first and then
            // copied goes through the stack, where its reads wait on its writes.
            static_cast<SegmentAttrs&>(*seg) = st.look;
            seg->glyphs = {};
            seg->fill = all.fill(p);
            seg->x = x;
            seg->shift = shift;
            seg_x0 = x;
            seg_glyphs = glyph;
            seg_style = p.style;
            seg_plain =
                !seg->fill && shift == st.baseline_shift + (plan.top_aligned ? plan.ascent - st.cap_height : 0.0);
            seg_justify = st.look.scale_x > 0.01 ? justify_extra : 0.0;
        }
        // Tabs draw nothing themselves: their room is a gap or a leader.
        // A break point draws only a hyphen it has: a zero-width space, or a soft
        // hyphen in a face without one, would otherwise draw the missing-glyph box.
        if (!seg->fill && !p.is_space() && p.ch != U'\t' &&
            !(p.is_break_point() && (p.glyph == 0 || all.hyphen_advance(p) <= 0)))
            *glyph++ = {x - seg_x0, p.glyph, p.ch};
        if (p.is(kTopAlign)) {
            const double bottom = plan.baseline - shift + st.descent;
            const double line_bottom = plan.baseline + plan.descent;
            if (bottom > line_bottom + 0.5) exclusions.push_back({x, x + adv, line_bottom, bottom});
        }
        x += adv;
    }
    if (seg) close_segment(x);

    // Position after the last piece given a stop.
    std::uint32_t last_flat = 0;
    bool any_stop = false;
    if (lead < trail) {
        last_flat = pieces[trail - 1].is(kVirtual) ? pieces[trail - 1].flat : pieces[trail - 1].flat + 1;
        any_stop = true;
    }
    for (std::size_t j = trail; j < end; ++j) {
        *stop++ = {pieces[j].flat, x};
        last_flat = pieces[j].flat + 1;
        any_stop = true;
        x += pieces[j].advance;
    }
    if (any_stop) *stop++ = {last_flat, x};
    else *stop++ = {pieces[plan.start].flat, x};

    sink.seal(line, next_segment, glyph, stop, plan.baseline, plan.ascent, plan.descent, pieces[plan.start].flat);
}

}  // namespace text_layout::detail
