// Line assembly: one range of pieces in one free segment becomes a Line.
#include <algorithm>

#include "text_layout_detail.h"

namespace text_layout::detail {

namespace {

// The shift is passed in because it also depends on the line, not just on the run style. Fill is
// left out; the caller keeps fillers apart itself.
bool same_style(const Segment& s, const RunStyle& p, double shift) {
    return s.embedded == (p.embedded_flag ? std::optional(p.embedded) : std::nullopt) && s.font == p.font &&
           s.size == p.size && s.color == p.color && s.bold == p.bold && s.italic == p.italic &&
           s.underline == p.underline && s.strikethrough == p.strikethrough && s.dstrike == p.dstrike &&
           s.underline_style == p.underline_style && s.underline_color == p.underline_color &&
           s.highlight == p.highlight && s.scale_x == p.scale_x && s.effect == p.effect && s.shift == shift;
}

Segment start_segment(const RunStyle& p, std::optional<char32_t> fill, double x, double shift) {
    Segment s;
    if (p.embedded_flag) s.embedded = p.embedded;
    s.font = p.font;
    s.size = p.size;
    s.color = p.color;
    s.scale_x = p.scale_x;
    s.shift = shift;
    s.x = x;
    s.underline_color = p.underline_color;
    s.highlight = p.highlight;
    s.fill = fill;
    s.bold = p.bold;
    s.italic = p.italic;
    s.underline = p.underline;
    s.strikethrough = p.strikethrough;
    s.dstrike = p.dstrike;
    s.underline_style = p.underline_style;
    s.effect = p.effect;
    return s;
}

bool is_decimal_mark(char32_t c) { return c == '.' || c == ','; }

}  // namespace

// Gives the x at which the text after the tab at j should begin, measuring up to the next tab or
// the end. With a tab at 200 and "12.5" advancing 6, 6, 3, 6, Right gives 179, Center 189.5 and
// Decimal 188, which puts the mark at 200. Without a mark, Decimal comes out the same as Right.
double tab_target(const std::vector<Piece>& pieces, std::size_t j, std::size_t end) {
    const Piece& p = pieces[j];
    double total = 0, before = 0;
    bool mark_found = false;
    for (std::size_t k = j + 1; k < end && !pieces[k].tab_align; ++k) {
        total += pieces[k].advance;
        if (is_decimal_mark(pieces[k].ch)) mark_found = true;
        if (!mark_found) before += pieces[k].advance;
    }
    double target = p.tab_pos;
    switch (p.tab_align.value_or(richtext::TabAlign::Left)) {
        case richtext::TabAlign::Left: break;
        case richtext::TabAlign::Center: target -= total / 2; break;
        case richtext::TabAlign::Right: target -= total; break;
        case richtext::TabAlign::Decimal: target -= before; break;
    }
    return target;
}

// Appends one Line for the pieces from start up to end, moves y down by the line's advance and
// adds an exclusion for a top-aligned piece that hangs below the line. It measures heights first,
// then the free width, and only then places pieces from left to right. The piece at start must
// exist even for an empty range, since its flat position is read at the end. The glyph buffer is
// scratch space and is cleared here.
void emit_line(LaidOut& out, const Pieces& all, std::size_t start, std::size_t end,
               richtext::Align align, double seg_x, double seg_width, double spacing,
               std::optional<double> exact, double& y, bool last_line, std::vector<Exclusion>& exclusions,
               std::vector<PlacedGlyph>& glyphs) {
    const std::vector<Piece>& pieces = all.list;
    const auto style = [&](const Piece& p) -> const RunStyle& { return all.styles[p.style]; };
    // Leading spaces take no room; trailing spaces get stops but no segment.
    std::size_t trail = end;
    while (trail > start && pieces[trail - 1].is_space) --trail;
    std::size_t lead = start;
    while (lead < trail && pieces[lead].is_space) ++lead;
    const bool has_content = lead < trail;
    // In a line of nothing but spaces, they all go through the trailing loop below, so each still
    // gets a stop.
    if (!has_content) lead = trail = start;

    double size = 1.0;
    double ascent = 0, descent = 0, any_ascent = 0;
    bool top_aligned = false;
    for (std::size_t j = start; j < end; ++j) {
        const Piece& p = pieces[j];
        const RunStyle& st = style(p);
        size = std::max(size, st.size);
        any_ascent = std::max(any_ascent, st.ascent);
        if (p.top_align) top_aligned = true;
        // Top-aligned pieces, such as a drop capital, must not stretch the line they start in;
        // their ascent serves only as a fallback when no other piece gives one.
        if (!p.top_align && !p.no_line_height) {
            ascent = std::max(ascent, st.ascent);
            descent = std::max(descent, st.descent);
        }
    }
    if (ascent == 0) ascent = any_ascent;
    // A line without content still needs height for the caret: at size 10 it gets at least 8 above
    // and 2 below the baseline.
    if (!has_content) {
        ascent = std::max(ascent, 0.8 * size);
        descent = std::max(descent, 0.2 * size);
    }
    double advance = spacing * (ascent + descent);
    if (exact && *exact > 0.5) advance = *exact;
    const double top = y;
    y += advance;
    // The spare height is split evenly above and below. With ascent 8, descent 2 and spacing 1.5
    // the advance is 15, so the baseline lies 2.5 + 8 = 10.5 below the top. An exact advance
    // smaller than the text makes the spare part negative.
    const double baseline = top + (advance - ascent - descent) / 2 + ascent;

    double content_width = 0;
    std::size_t springs = 0, spaces = 0;
    bool tabbed = false;
    for (std::size_t j = lead; j < trail; ++j) {
        const Piece& p = pieces[j];
        content_width += p.advance + p.gap_after;
        if (p.tab_align) tabbed = true;
        else if (p.fill) ++springs;
        if (p.is_space) ++spaces;
    }
    // The hyphen shows only when the break point ends the line, so only then does it use up width.
    if (has_content && pieces[trail - 1].is_break_point) content_width += pieces[trail - 1].hyphen_advance;
    // An overfull line has no free width, so it starts at seg_x and runs over on the right
    // whatever the alignment.
    const double free = std::max(seg_width - content_width, 0.0);

    double x = seg_x;
    double spring_share = 0, justify_extra = 0;
    // Tabs and springs take the place of alignment. With 60 free, two springs get 30 each; in a
    // justified line without either, four spaces would get 15 each.
    if (tabbed || springs > 0) {
        if (springs > 0) spring_share = free / double(springs);
    } else {
        switch (align) {
            case richtext::Align::Left: break;
            case richtext::Align::Center: x += free / 2; break;
            case richtext::Align::Right: x += free; break;
            case richtext::Align::Justify:
                if (!last_line && spaces > 0) justify_extra = free / double(spaces);
                break;
        }
    }

    Line line;
    line.stops.reserve(end - start + 1);
    std::optional<Segment> seg;
    std::uint32_t seg_style = 0;  // the run style the current segment was started from
    std::optional<std::uint32_t> last_flat;  // position after the last piece given a stop
    // Glyphs gather in the caller's buffer and are copied once at their exact
    // count, so a segment neither grows step by step nor reserves the rest of the line.
    glyphs.clear();
    const auto close_segment = [&] {
        if (seg) {
            seg->glyphs.assign(glyphs.begin(), glyphs.end());
            line.segments.push_back(std::move(*seg));
        }
        seg.reset();
        glyphs.clear();
    };

    for (std::size_t j = lead; j < trail; ++j) {
        const Piece& p = pieces[j];
        const RunStyle& st = style(p);
        line.stops.push_back({p.flat, x});
        // A virtual piece takes up no character position, so the position after it is still its
        // own.
        last_flat = p.is_virtual ? p.flat : p.flat + 1;
        double adv;
        if (p.is_break_point) {
            if (j + 1 != trail) continue;  // a hyphenation point inside the line adds nothing
            adv = p.hyphen_advance;         // the visible hyphen at the line's end
        } else if (p.tab_align) {
            // The target can lie behind the pen, so a tab moves on by at least 1: target 188 with
            // x at 195 gives 1, not -7. Passing trail keeps trailing spaces out of the measured
            // text.
            adv = std::max(tab_target(pieces, j, trail) - x, 1.0);
        } else if (p.fill) {
            adv = spring_share;
        } else {
            // Spaces in runs scaled to practically nothing, such as hidden text, are not widened
            // by justification.
            adv = p.advance + (p.is_space && st.scale_x > 0.01 ? justify_extra : 0.0);
        }
        adv += p.gap_after;  // the gap after a drop capital

        // In a line with a top-aligned piece, tops are lined up with the line's ascent. A piece
        // with top 30 in a line of ascent 8 gets a shift of -22, which puts its baseline 22 lower.
        const double shift = st.baseline_shift + (top_aligned ? ascent - p.top : 0.0);
        // A filler is drawn by repeating it over its segment's width, so it never shares one.
        // Otherwise an equal style index saves the field-by-field comparison, and different runs
        // that look the same still merge.
        if (!seg || p.fill || seg->fill ||
            !(p.style == seg_style ? seg->shift == shift : same_style(*seg, st, shift))) {
            close_segment();
            seg = start_segment(st, p.fill, x, shift);
            seg_style = p.style;
        }
        // Tabs draw nothing themselves: their room is a gap or a leader.
        if (!seg->fill && !p.is_space && p.ch != U'\t' && !(p.is_break_point && p.hyphen_advance <= 0))
            glyphs.push_back({x - seg->x, p.glyph, p.ch});
        // The part hanging below the line is recorded as an area with its gap included. With
        // baseline 10, line descent 2, shift -22 and style descent 6 it reaches from 12 down to
        // 38.
        if (p.top_align) {
            const double bottom = baseline - shift + st.descent;
            const double line_bottom = baseline + descent;
            if (bottom > line_bottom + 0.5) exclusions.push_back({x, x + adv, line_bottom, bottom});
        }
        x += adv;
        // Taken from x rather than from the glyphs, so spaces and tab gaps that push no glyph
        // count towards the width.
        seg->width = x - seg->x;
    }
    close_segment();

    // Trailing spaces carry x on past the last segment, possibly beyond seg_width, so the caret
    // can stand after them.
    for (std::size_t j = trail; j < end; ++j) {
        line.stops.push_back({pieces[j].flat, x});
        last_flat = pieces[j].flat + 1;
        x += pieces[j].advance;
    }
    // The closing stop lets the caret stand after the last piece; an empty range gets this one
    // stop alone.
    if (last_flat) line.stops.push_back({*last_flat, x});
    else line.stops.push_back({pieces[start].flat, x});

    line.baseline = baseline;
    line.ascent = ascent;
    line.descent = descent;
    // This counts from the range's first piece, even when that is a leading space without a stop.
    line.start = pieces[start].flat;
    out.lines.push_back(std::move(line));
}

}  // namespace text_layout::detail
