// Plain paragraphs laid out straight from their shaped runs: the same
// breaking, planning and placing as over pieces, reading each character's
// glyph and advance where shaping left them.
#include <algorithm>
#include <type_traits>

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

// A segment opened at x in its run's look; its glyphs start at `glyph` and its width is set
// when it closes.
inline void open_segment(Segment& seg, const RunStyle& st, double x, double shift, PlacedGlyph* glyph) {
    static_cast<SegmentAttrs&>(seg) = st.look;
    seg.glyphs = {glyph, std::size_t{0}};
    seg.fill = std::nullopt;
    seg.x = x;
    seg.shift = shift;
}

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

namespace {

// Nothing placed: the line is only looked for.
struct NoPlacing {};

// Breaking a line and placing it as pieces would place a left-aligned line,
// in one pass: each character's stop and glyph are written as it is gone
// over, past the line's end too, and finish_plain cuts back to the end.
struct Placing {
    PlainPlaced& out;
    Segment* seg = nullptr;  // the open segment
    std::uint32_t* seg_from;
    PlacedGlyph* glyph;
    PlacedGlyph* seg_glyphs = nullptr;
    CaretStop* stop;
    double x;
    double seg_x0 = 0;
    std::uint32_t seg_style = 0;

    Placing(PlainPlaced& o, const LineSink& sink, std::uint32_t* from, double x0)
        : out(o), seg_from(from), glyph(sink.glyph), stop(sink.stop), x(x0) {
        out.segment = sink.segment;
    }

    // Entering a run at character i: a new segment unless the run is drawn as the open one.
    void enter(const PlainText& t, std::uint32_t run, std::uint32_t i) {
        const PlainRun& r = t.runs[run];
        const RunStyle& st = t.styles[r.style];
        const double shift = st.baseline_shift;
        if (seg && seg->shift == shift && (r.style == seg_style || same_look(*seg, st.look))) return;
        if (seg) {
            seg->glyphs = {seg_glyphs, glyph};
            seg->width = x - seg_x0;
        }
        seg = out.segment++;
        *seg_from++ = i;
        open_segment(*seg, st, x, shift, glyph);
        seg_x0 = x;
        seg_glyphs = glyph;
        seg_style = r.style;
    }

    // What place_plain writes for a character, justified by nothing.
    void put(std::uint32_t i, std::uint32_t id, char32_t ch, bool space, double advance) {
        *stop++ = {i, x};
        *glyph = {x - seg_x0, id, ch};
        glyph += !space;
        // As place_plain adds a justification of nothing: the same sums, bit for bit.
        x += advance + 0.0;
    }

    PlainFill done(const PlainFill& f) {
        out.stop = stop;
        out.x = x;
        return f;
    }
};

template <class Place>
PlainFill fill_impl(const PlainText& t, PlainAt at, double w, std::size_t first_point, Place place) {
    constexpr bool placing = std::is_same_v<Place, Placing>;
    const auto done = [&](const PlainFill& f) {
        if constexpr (placing) return place.done(f);
        else return f;
    };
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
    // The hyphenation points still to come, read past the last one.
    const std::uint32_t* point = t.points.data() + first_point;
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
        if constexpr (placing) place.enter(t, run, run == at.run ? at.i : first);
        while (pos < size) {
            if (ascii && pos + 1 < size) {
                // Characters with one byte and one glyph each, followed by one
                // in the same run. Content and trail are not followed here but
                // worked out after: they are those of the last character that
                // is not a space, which is either the last one gone over or
                // the last word end. A character that would pass the width is
                // left to the way below, which ends lines.
                const std::size_t start = pos, last = size - 1;
                const text::Glyph* const glyphs = r.glyphs;
                const double tracking = r.tracking, scale = r.scale;
                const double hyphen_room = st.hyphen_width + st.tracking;
                // The last word end of this loop in ends[1], and the last
                // hyphenation point whose hyphen fits in fits[1]; [0] takes
                // the writes of other characters, so that neither costs a branch.
                struct WordEnd {
                    std::size_t pos;  // after it
                    double content;
                    std::size_t spaces;
                };
                WordEnd ends[2] = {{0, 0, 0}, {0, 0, 0}};
                WordEnd fits[2] = {{0, 0, 0}, {0, 0, 0}};
                const auto go = [&](auto with_points) {
                    // The next character's byte and glyph x, read for this
                    // one's advance and word end, are carried to it.
                    unsigned char b = bytes[pos];
                    bool space = (b == ' ') | (unsigned(b - 0x09) < 5);
                    double x0 = glyphs[pos].x;
                    for (; pos < last; ++pos) {
                        const unsigned char nb = bytes[pos + 1];
                        const bool next_space = (nb == ' ') | (unsigned(nb - 0x09) < 5);
                        const double x1 = glyphs[pos + 1].x;
                        const double advance = (x1 - x0 + tracking) * scale;
                        const double sum = total + advance;
                        if (!(sum <= w)) [[unlikely]]
                            break;
                        total = sum;
                        spaces += space;
                        if constexpr (placing) place.put(first + std::uint32_t(pos), glyphs[pos].id, b, space, advance);
                        const bool letter = !space;
                        ends[letter & next_space] = {pos + 1, total, spaces};
                        if constexpr (decltype(with_points)::value) {
                            // A letter is always before a point and after it:
                            // the point breaks when its hyphen fits, and has a
                            // stop before that of the letter after it.
                            const std::uint32_t after = first + std::uint32_t(pos) + 1;
                            const bool point_after = after == *point;
                            fits[point_after & (total + hyphen_room <= w)] = {pos + 1, total, spaces};
                            if constexpr (placing) {
                                *place.stop = {after, place.x};
                                place.stop += point_after;
                            }
                            point += point_after;
                        }
                        b = nb;
                        space = next_space;
                        x0 = x1;
                    }
                };
                // Hyphenated words put points every few letters: they are
                // then taken in the loop rather than ending it.
                if (*point - 1 - first < last) {
                    ++PLAIN_POINTS_FILLED;
                    go(std::true_type{});
                } else {
                    go(std::false_type{});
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
                // A word end and a point are never after the same character.
                const bool hyphen = fits[1].pos > ends[1].pos;
                const WordEnd& b = hyphen ? fits[1] : ends[1];
                if (b.pos != 0) {
                    const auto at_end = std::uint32_t(b.pos);
                    brk = {run, at_end, b.pos, first + at_end};
                    brk_hyphen = hyphen;
                    brk_content = b.content;
                    brk_spaces = b.spaces;
                }
                k = std::uint32_t(pos);
            }
            // One character.
            const std::uint32_t i = first + k;
            const Decoded c = decode_at(bytes, size, pos);
            const std::size_t after = pos + c.len;
            if constexpr (placing) place.put(i, r.glyphs[k].id, c.ch, c.space, r.advance(after, k));
            total += r.advance(after, k);
            spaces += c.space;
            content = c.space ? content : total;
            content_spaces = c.space ? content_spaces : spaces;
            trail = c.space ? trail : i + 1;
            // Where the next character is, past the run's end into the next run.
            const bool run_end = after == size;
            const PlainAt next{run_end ? run + 1 : run, run_end ? 0 : k + 1, run_end ? 0 : after, i + 1};
            const bool point_after = *point == i + 1;
            if (!(content <= w)) [[unlikely]] {
                if (brk.i != 0) return done({brk, brk.i, brk_content, brk_spaces, brk_hyphen, false});
                // The point after this character would start the next line.
                return done({next, trail, content, content_spaces, false, point_after});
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
                // Its stop comes before that of the letter after it.
                if constexpr (placing) *place.stop++ = {i + 1, place.x};
            }
            pos = after;
            ++k;
        }
    }
    return done({PlainAt{run_count, 0, 0, n}, trail, content, content_spaces, false, false});
}

}  // namespace

PlainFill fill_plain(const PlainText& t, PlainAt at, double w, std::size_t first_point) {
    return fill_impl(t, at, w, first_point, NoPlacing{});
}

PlainFill fill_place_plain(const PlainText& t, PlainAt at, double w, std::size_t first_point, double x,
                           const LineSink& sink, std::uint32_t* seg_from, PlainPlaced& placed) {
    return fill_impl(t, at, w, first_point, Placing(placed, sink, seg_from, x));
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

namespace {

// Ends a line's last segment after its last character (x, glyph), first giving a line that ends
// at a hyphenation point its stop and the hyphen of `hyphen`'s look.
void end_segment(Segment& seg, const RunStyle* hyphen, std::uint32_t trail, double& x, CaretStop*& stop,
                 PlacedGlyph*& glyph) {
    if (hyphen) {
        *stop++ = {trail, x};
        const double adv = hyphen->hyphen_width + hyphen->tracking;
        if (hyphen->hyphen_glyph != 0 && adv > 0) *glyph++ = {x - seg.x, hyphen->hyphen_glyph, U'\u00AD'};
        x += adv;
    }
    seg.glyphs = {seg.glyphs.data(), glyph};
    seg.width = x - seg.x;
}

// Closes a placed line at its last character (`at`, x): the spaces after it take stops but no
// room in the segment, the line takes its segments, stops and metrics, and the sink moves on.
void close_line(const PlainText& t, const PlainLine& plan, PlainAt at, double x, Segment* end_segment,
                CaretStop* stop, PlacedGlyph* glyph, LineSink& sink, Line& line) {
    std::uint32_t last = plan.trail;
    while (at.i < plan.end) {
        const PlainText::Char c = t.read(at);
        *stop++ = {at.i, x};
        last = at.i + 1;
        x += c.advance;
        at = t.next(at, c.len);
    }
    *stop++ = {last, x};
    sink.seal(line, end_segment, glyph, stop, plan.baseline, plan.ascent, plan.descent, plan.from.i);
}

}  // namespace

void place_plain(const PlainText& t, const PlainLine& plan, LineSink& sink, Line& line) {
    Segment* next_segment = sink.segment;
    CaretStop* stop = sink.stop;
    PlacedGlyph* glyph = sink.glyph;
    PlacedGlyph* seg_glyphs = glyph;
    Segment* seg = nullptr;
    std::uint32_t seg_style = 0;
    double seg_x0 = 0;
    double x = plan.x;
    PlainAt at = plan.from;
    const std::uint32_t trail = plan.trail;
    const std::uint32_t* point = t.points.data() + plan.first_point;  // read past the last one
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
            open_segment(*seg, st, x, shift, glyph);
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
            const std::uint32_t next_point = *point;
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
                // that is not a space. Nor on hyphenation points, which come
                // every few letters in hyphenated words: a point's stop is
                // written where the letter's goes, and kept when there is one.
                const auto go = [&](auto with_points) {
                    double x0 = glyphs[pos].x;  // carried from one character to the next
                    for (; i < hot_end; ++i, ++pos) {
                        const unsigned char b = bytes[pos];
                        const bool space = (b == ' ') | (unsigned(b - 0x09) < 5);
                        const double x1 = glyphs[pos + 1].x;
                        const double advance = (x1 - x0 + tracking) * scale;
                        x0 = x1;
                        if constexpr (decltype(with_points)::value) {
                            const bool at_point = i == *point;
                            *stop = {i, x};
                            stop += at_point;
                            point += at_point;
                        }
                        *stop++ = {i, x};
                        *glyph = {x - seg_x0, glyphs[pos].id, b};
                        glyph += !space;
                        x += advance + extra[space];
                    }
                };
                if (next_point < hot_end) {
                    ++PLAIN_POINTS_PLACED;
                    go(std::true_type{});
                } else {
                    go(std::false_type{});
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
    end_segment(*seg, plan.hyphen ? last_style : nullptr, trail, x, stop, glyph);
    close_line(t, plan, at, x, next_segment, stop, glyph, sink, line);
}

void finish_plain(const PlainText& t, const PlainLine& plan, const std::uint32_t* seg_from,
                  const PlainPlaced& placed, LineSink& sink, Line& line) {
    const std::uint32_t from = plan.from.i, trail = plan.trail;
    // Where the stop and glyph after the last character that is not a space
    // went, and the x there: that stop's, unless none was written after it.
    std::size_t inside = 0;  // hyphenation points before trail
    for (std::size_t p = plan.first_point; p < t.points.size() && t.points[p] < trail; ++p) ++inside;
    CaretStop* stop = sink.stop + (trail - from) + inside;
    double x = stop < placed.stop ? stop->x : placed.x;
    PlacedGlyph* glyph = sink.glyph + (plan.glyphs - plan.hyphen);
    // Segments opened past it are none of the line's.
    Segment* seg_end = placed.segment;
    while (seg_end - sink.segment > 1 && seg_from[seg_end - 1 - sink.segment] >= trail) --seg_end;
    end_segment(*(seg_end - 1), plan.hyphen ? &style_at(t, plan.from.run, trail - 1) : nullptr, trail, x, stop,
                glyph);

    PlainAt at = plan.from;
    if (trail < plan.end) {
        while (at.run + 1 < t.runs.size() && t.runs[at.run + 1].first <= trail) at = {at.run + 1, 0, 0, t.runs[at.run + 1].first};
        // In an ASCII run a character is a byte and a glyph: no need to read those before it.
        if (t.runs[at.run].ascii) {
            const std::uint32_t k = trail - t.runs[at.run].first;
            at = {at.run, k, k, trail};
        }
        while (at.i < trail) at = t.next(at, t.read(at).len);
    } else {
        at.i = trail;  // nothing follows the last character
    }
    close_line(t, plan, at, x, seg_end, stop, glyph, sink, line);
}

}  // namespace text_layout::detail
