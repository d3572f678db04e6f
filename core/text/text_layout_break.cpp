// The line breaker: pieces from shaped runs, then greedy breaking into the
// free segments that wrap obstacles and drop capitals leave.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "base/numeric.h"
#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace text_layout::detail {

namespace {

bool white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

bool leader_char(char32_t c) {
    switch (c) {
        case U'-': case U'.': case U'_': case U'\u00B7': case U'\u2013': case U'\u2014':
        case U'\u2022': case U'\u2027': case U'\u2219':
            return true;
        default:
            return false;
    }
}

std::optional<char32_t> leader_fill(richtext::TabLeader l) {
    switch (l) {
        case richtext::TabLeader::Dots: return U'.';
        case richtext::TabLeader::Dashes: return U'\u2013';
        case richtext::TabLeader::Line: return U'_';
        case richtext::TabLeader::None: break;
    }
    return std::nullopt;
}

bool finite_obstacle(const WrapObstacle& o) {
    const auto ok = [](double v) { return std::isfinite(v); };
    if (!ok(o.bounds.x0) || !ok(o.bounds.y0) || !ok(o.bounds.x1) || !ok(o.bounds.y1)) return false;
    if (!ok(o.margins.left) || !ok(o.margins.top) || !ok(o.margins.right) || !ok(o.margins.bottom)) return false;
    for (const Edge& e : o.edges)
        if (!ok(e.x0) || !ok(e.y0) || !ok(e.x1) || !ok(e.y1)) return false;
    return true;
}

// The hyphen of one face at one size, shaped once per layout call.
struct HyphenGlyph {
    std::size_t face;
    double size;
    std::uint32_t glyph;
    double width;
};

struct PieceBuilder {
    Shaper& shaper;
    std::vector<HyphenGlyph>& hyphens;
    HyphenMemo& memo;
    std::vector<std::size_t>& points;  // the current word's break counts, reused
    const richtext::ParagraphStyle& style;  // the effective style
    std::string language;
    Pieces& out;
    // Places tabs; does not restart at line breaks. It is summed only when a
    // tab needs it, up to piece `summed`, in the order the pieces were made.
    double running_x;
    ShapedText& shaped;  // the current run, its buffer reused
    bool any_top_align = false;
    std::size_t summed = 0;

    // Gives the run's length in characters, so that the caller need not count it again.
    std::size_t add_run(const richtext::TextRun& run, std::uint32_t flat) {
        const auto face = shaper.face(run);
        const std::size_t count = utf8::len(run.text);
        if (!face) return count;
        const double size = run.baseline_shift != 0 && !run.top_align ? 0.6 * run.size : run.size;
        shaper.shape_into(*face, run.text, size, shaped);
        // Shaping that cannot give one glyph per character leaves the run out, as a missing face does.
        if (shaped.glyphs.size() < count) return count;

        std::uint32_t hyphen_glyph = 0;
        double hyphen_width = 0;
        const std::string_view text = run.text;
        const bool soft = text.find("\xC2\xAD") != text.npos || text.find("\xE2\x80\x8B") != text.npos;
        if (soft || style.auto_hyphenate) {
            const HyphenGlyph h = hyphen_of(*face, size);
            hyphen_glyph = h.glyph;
            hyphen_width = h.width;
        }
        // Each word is looked up as its first letter is met, so that its
        // hyphenation points follow their letters as the pieces are made.
        const bool hyphenate = style.auto_hyphenate && hyphen_glyph != 0;
        if (hyphenate) memo.use_language(language);
        std::size_t word_left = 0;  // letters of the current word still to come
        std::size_t word_done = 0;  // letters of it made into pieces
        auto point = points.cbegin();  // its next break count

        RunStyle& st = out.styles.emplace_back();
        Segment& look = st.look;
        look.embedded = run.embedded;
        look.font = numeric::saturating_cast<std::uint32_t>(double(run.font));
        look.size = size;
        look.color = run.color;
        look.scale_x = run.scale_x;
        look.underline_color = run.underline_color;
        look.highlight = run.highlight;
        look.bold = run.bold;
        look.italic = run.italic;
        look.underline = run.underline;
        look.strikethrough = run.strikethrough;
        look.dstrike = run.dstrike;
        look.underline_style = run.underline_style;
        look.effect = run.effect;
        st.baseline_shift = run.baseline_shift;
        st.ascent = shaped.ascent;
        st.descent = shaped.descent;
        st.cap_height = shaped.cap_height;
        st.tracking = run.tracking;
        st.hyphen_width = hyphen_width;
        st.hyphen_glyph = hyphen_glyph;
        const auto style_index = std::uint32_t(out.styles.size() - 1);
        const double scale = std::max(run.scale_x, 0.0);
        const std::uint8_t run_flags =
            std::uint8_t((run.top_align ? kTopAlign : 0) | (run.no_line_height ? kNoLineHeight : 0));
        if (run.top_align) any_top_align = true;
        std::vector<Piece>& pieces = out.list;
        const text::Glyph* const glyphs = shaped.glyphs.data();

        // Locals rather than members and run fields, so that the loop keeps them in registers.
        const double tracking = run.tracking;
        const bool top_align = run.top_align;
        std::size_t i = 0;
        for (auto it = utf8::chars(text).begin(), end = utf8::chars(text).end(); it != end; ++it, ++i) {
            const char32_t c = *it;
            if (hyphenate && word_left == 0 && letter(c)) {
                word_left = start_word(text, it.byte_pos());
                word_done = 0;
                point = points.cbegin();
            }
            Piece p;
            p.flat = flat + std::uint32_t(i);
            p.ch = c;
            p.style = style_index;
            if (c >= 0x20 && c < 0x7F) [[likely]] {
                // Printable ASCII: nothing here breaks, leads or tabs, except a leader after a spring.
                if (leader_char(c) && after_spring()) {
                    out.extras[pieces.back().extra].fill = c;
                    p.flags = kSpace;
                } else {
                    const double g_next = i + 1 < count ? glyphs[i + 1].x : shaped.advance;
                    p.advance = (g_next - glyphs[i].x + tracking) * scale;
                    p.glyph = glyphs[i].id;
                    p.flags = std::uint8_t(run_flags | (c == ' ' ? kSpace : 0));
                    if (top_align) top_of(p, *face, size);
                }
            } else if (c == U'\u00AD') {
                p.flags = kBreakPoint;
                p.glyph = hyphen_glyph;
            } else if (c == U'\u200B') {
                p.flags = kBreakPoint;
            } else if (c == U'\u2028') {
                p.flags = kSpace | kForcedBreak;
            } else if (leader_char(c) && after_spring()) {
                out.extras[pieces.back().extra].fill = c;
                p.flags = kSpace;
            } else if (c == U'\t') {
                p.glyph = glyphs[i].id;
                p.flags = run_flags;
                add_tab(p, x_here());
            } else {
                const double g_next = i + 1 < count ? glyphs[i + 1].x : shaped.advance;
                p.advance = (g_next - glyphs[i].x + tracking) * scale;
                p.glyph = glyphs[i].id;
                p.flags = std::uint8_t(run_flags | (white_space(c) ? kSpace : 0));
                if (top_align) top_of(p, *face, size);
            }
            if (p.extra == kNoExtra && !(p.flags & (kBreakPoint | kFill))) p.flags |= kPlain;
            pieces.push_back(p);
            if (word_left != 0) {
                --word_left;
                if (point != points.cend() && *point == ++word_done) {
                    ++point;
                    Piece& h = pieces.emplace_back();
                    h.flat = p.flat + 1;
                    h.ch = U'\u00AD';
                    h.style = style_index;
                    h.flags = kBreakPoint | kVirtual;
                    h.glyph = hyphen_glyph;
                }
            }
        }
        return count;
    }

    static bool letter(char32_t c) { return c < 0x80 ? unsigned((c | 0x20) - 'a') < 26 : word_letter(c); }

    // The word whose first letter starts at byte `from`: its length in
    // letters, with its break counts in `points`, ascending, each once, none 0.
    std::size_t start_word(std::string_view text, std::size_t from) {
        std::size_t to = from, length = 0;
        while (to < text.size()) {
            const auto b = static_cast<unsigned char>(text[to]);
            if (b < 0x80) {
                if (!letter(b)) break;
                ++to;
            } else {
                const utf8::Decoded d = utf8::decode(text, to);
                if (!word_letter(d.cp)) break;
                to += d.len;
            }
            ++length;
        }
        points.clear();
        if (length < 5) return length;
        memo.word_points(text.substr(from, to - from), length, points);
        return length;
    }

    // The running x before the next piece.
    double x_here() {
        const std::vector<Piece>& pieces = out.list;
        for (; summed < pieces.size(); ++summed)
            if (!pieces[summed].is(kVirtual)) running_x += pieces[summed].advance;
        return running_x;
    }

    // A top-aligned glyph reaches as high as its outline.
    void top_of(Piece& p, std::size_t face, double size) {
        PieceExtra& e = out.extra_of(p);
        const auto t = shaper.glyph_top(face, p.glyph, size);
        if (t && *t > 0) e.top = *t;
    }

    bool after_spring() const {
        if (out.list.empty()) return false;
        const Piece& b = out.list.back();
        return b.is(kFill) && !b.tab_align && b.ch == U'\t';
    }

    // Shaping "-" again for every run of a face and size would cost as much as a short run.
    // The list stays short so that a text of many sizes does not scan it for every run.
    HyphenGlyph hyphen_of(std::size_t face, double size) {
        for (const HyphenGlyph& h : hyphens)
            if (h.face == face && h.size == size) return h;
        HyphenGlyph h{face, size, 0, 0};
        const ShapedText t = shaper.shape(face, "-", size);
        if (!t.glyphs.empty()) {
            h.glyph = t.glyphs[0].id;
            h.width = t.advance;
        }
        if (hyphens.size() < 32) hyphens.push_back(h);
        return h;
    }

    // Every tab keeps an extra: its stop, its leader or its spring.
    void add_tab(Piece& p, double x) {
        PieceExtra& e = out.extra_of(p);
        const richtext::TabStop* stop = nullptr;
        for (const richtext::TabStop& t : style.tab_stops)
            if (t.pos > x + 0.01 && (!stop || t.pos < stop->pos)) stop = &t;
        if (stop) {
            p.advance = std::max(stop->pos - x, 1.0);
            e.tab_pos = stop->pos;
            p.tab_align = std::uint8_t(std::uint8_t(stop->align) + 1);
            if (const auto f = leader_fill(stop->leader)) {
                e.fill = *f;
                p.flags |= kFill;
            }
            return;
        }
        if (style.align == richtext::Align::Justify) {
            p.advance = 0;  // a spring: line assembly shares out the free space
            e.fill = U' ';
            p.flags |= kFill;
            return;
        }
        const double l = style.left_indent;
        const double next = l - 0.5 > x ? l : l + (std::floor((x - l) / 36.0) + 1.0) * 36.0;
        p.advance = std::max(next - x, 4.0);
        p.flags |= kSpace;
    }
};

// The width an explicitly aligned tab will take on a line whose content starts
// at x0, measured as line assembly places it. The tab's own advance was taken
// from a running x that neither knows the line's start nor the text after a
// right, centre or decimal tab, so a page number after a right tab near the
// edge would otherwise never fit beside its entry.
double tab_room(const Pieces& all, std::size_t j, double x) {
    const std::vector<Piece>& pieces = all.list;
    std::size_t end = j + 1;
    while (end < pieces.size() && !pieces[end].tab_align && !pieces[end].is(kForcedBreak)) ++end;
    if (end == pieces.size() || pieces[end].is(kForcedBreak))
        while (end > j + 1 && pieces[end - 1].is_space()) --end;  // trailing spaces take no room
    return std::max(tab_target(all, j, end) - x, 1.0);
}

// Where a segment filled from piece s ends, and the width of its content
// when that is the plain sum line assembly would take again: no piece
// before the end was placed by an aligned tab.
struct Fill {
    std::size_t end;
    std::optional<double> content;
};

// The end of the pieces that fill a segment at x of width w from piece s.
// Kept out of line: inside the breaker its loop would lose its registers.
[[gnu::noinline]] Fill fill_segment(const Pieces& all, std::size_t s, double x, double w) {
    const Piece* const pieces = all.list.data();
    const std::size_t n = all.list.size();
    double total = 0, content = 0;
    bool tabbed = false;
    std::size_t last_break = 0;  // 0: none yet (a break is always after some piece)
    double break_content = 0;
    bool break_tabbed = false;
    const auto result = [](std::size_t end, double c, bool t) {
        return Fill{end, t ? std::nullopt : std::optional(c)};
    };
    for (std::size_t j = s; j < n; ++j) {
        const Piece& p = pieces[j];
        if (p.extra == kNoExtra) [[likely]] {
            total += p.advance;
        } else {
            if (p.tab_align) tabbed = true;
            total += (p.tab_align ? tab_room(all, j, x + total) : p.advance) + all.extras[p.extra].gap_after;
        }
        if (!p.is_space()) content = total;
        if (p.is(kForcedBreak)) [[unlikely]] return result(j + 1, content, tabbed);
        if (!(content <= w)) {
            if (last_break) return result(last_break, break_content, break_tabbed);
            return result(j + 1, content, tabbed);
        }
        // Chosen without branches, which hyphenation points would make hard to foresee.
        const bool word_end = !p.is_space() && j + 1 < n && pieces[j + 1].is_space();
        const bool hyphen_fits = p.is_break_point() & (content + all.hyphen_advance(p) <= w);
        const bool take = word_end | hyphen_fits;
        last_break = take ? j + 1 : last_break;
        break_content = take ? content : break_content;
        break_tabbed = take ? tabbed : break_tabbed;
    }
    return result(n, content, tabbed);
}

struct Band {
    std::optional<std::pair<double, double>> blocked;
    double next_y;
};

Band blocked_range(double top, double probe, double left, double right,
                   std::span<const WrapObstacle* const> obstacles, std::span<const Exclusion> exclusions) {
    Band b{std::nullopt, top + 1.0};
    const double bottom = top + probe;
    const auto cover = [&](double x0, double x1) {
        if (!b.blocked) b.blocked = {x0, x1};
        else b.blocked = {std::min(b.blocked->first, x0), std::max(b.blocked->second, x1)};
    };
    for (const WrapObstacle* o : obstacles) {
        if (!(o->bounds.y0 < bottom && top < o->bounds.y1)) continue;
        const double g0 = top - o->margins.bottom;
        const double g1 = bottom + o->margins.top;
        double lo = INFINITY, hi = -INFINITY;
        const auto take = [&](double x) {
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        };
        for (const Edge& e : o->edges) {
            if (std::max(e.y0, e.y1) < g0 || std::min(e.y0, e.y1) > g1) continue;
            if (e.y0 >= g0 && e.y0 <= g1) take(e.x0);
            if (e.y1 >= g0 && e.y1 <= g1) take(e.x1);
            if (std::abs(e.y1 - e.y0) > 1e-9) {
                for (double g : {g0, g1}) {
                    const double t = (g - e.y0) / (e.y1 - e.y0);
                    if (t >= 0 && t <= 1) take(e.x0 + t * (e.x1 - e.x0));
                }
            }
        }
        if (lo > hi) continue;
        const double r0 = lo - o->margins.left, r1 = hi + o->margins.right;
        if (r1 <= left || r0 >= right) continue;
        cover(r0, r1);
        b.next_y = std::max(b.next_y, o->bounds.y1);
    }
    for (const Exclusion& e : exclusions) {
        if (e.y0 < bottom && top < e.y1 && e.x0 < right && e.x1 > left) {
            cover(e.x0, e.x1);
            b.next_y = std::max(b.next_y, e.y1);
        }
    }
    return b;
}

// The obstacles and drop capital exclusions a line at `top` can still meet.
// Lines come down the layout, so what ends above a line's top is passed over
// from then on; should a line ever start higher than one before it (a
// negative space before), all are looked at again.
class Nearby {
public:
    explicit Nearby(std::span<const WrapObstacle* const> obstacles) : by_top_(obstacles.begin(), obstacles.end()) {
        std::sort(by_top_.begin(), by_top_.end(),
                  [](const WrapObstacle* a, const WrapObstacle* b) { return a->bounds.y0 < b->bounds.y0; });
    }

    Band blocked_range(double top, double probe, double left, double right,
                       const std::vector<Exclusion>& exclusions) {
        if (top < last_top_) {
            next_ = 0;
            active_.clear();
            first_exclusion_ = 0;
        }
        last_top_ = top;
        const double bottom = top + probe;
        while (next_ < by_top_.size() && by_top_[next_]->bounds.y0 < bottom) active_.push_back(by_top_[next_++]);
        std::erase_if(active_, [&](const WrapObstacle* o) { return o->bounds.y1 <= top; });
        while (first_exclusion_ < exclusions.size() && exclusions[first_exclusion_].y1 <= top) ++first_exclusion_;
        return text_layout::detail::blocked_range(top, probe, left, right, active_,
                                                  std::span(exclusions).subspan(first_exclusion_));
    }

private:
    std::vector<const WrapObstacle*> by_top_;
    std::size_t next_ = 0;
    std::vector<const WrapObstacle*> active_;
    std::size_t first_exclusion_ = 0;
    double last_top_ = -INFINITY;
};

}  // namespace

LaidOut layout_with(const richtext::RichText& rt, Shaper& shaper, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early) {
    LaidOut out;
    const double W = width > 0 ? width : kUnlimitedWidth;
    out.width = W;

    // Obstacles with non-finite coordinates (a singular frame transform, NaN
    // from a file) could block every segment without ever letting y move on.
    std::vector<const WrapObstacle*> usable;
    for (const WrapObstacle& o : obstacles)
        if (finite_obstacle(o)) usable.push_back(&o);
    Nearby nearby(usable);

    double y = 0;
    std::uint32_t flat_start = 0;
    ListCounters counters;
    std::vector<Exclusion> exclusions;
    const double wrap_min = WRAP_MIN_EM;
    Pieces scratch;  // reused by every paragraph
    ShapedText shaped;  // reused by every run
    LineScratch line_scratch;  // reused by every line
    std::vector<HyphenGlyph> hyphens;
    HyphenMemo memo;
    std::vector<std::size_t> points;

    for (std::size_t pi = 0; pi < rt.paragraphs.size(); ++pi) {
        const richtext::Paragraph& para = rt.paragraphs[pi];
        const auto marker_text = list_marker_text(para.style, counters);
        std::optional<richtext::ParagraphStyle> list_style;
        if (marker_text) list_style = list_effective_style(para.style);
        const richtext::ParagraphStyle& style = list_style ? *list_style : para.style;
        const double L = style.left_indent, F = style.first_indent, R = style.right_indent;

        std::optional<ListMarker> marker;
        if (marker_text) {
            richtext::TextRun first;
            if (!para.runs.empty()) first = para.runs.front();
            else {
                first.font = 0;
                first.size = 1.0;
                first.color = color::Hsva{0, 0, 0, 1};
            }
            if (const auto face = shaper.face(first)) {
                const ShapedText s = shaper.shape(*face, *marker_text, first.size);
                ListMarker m;
                for (const text::Glyph& g : s.glyphs) m.glyphs.push_back({g.x, g.id, U' '});
                m.embedded = first.embedded;
                m.font = numeric::saturating_cast<std::uint32_t>(double(first.font));
                m.x = list_marker_x(para.style);
                m.size = first.size;
                m.color = first.color;
                marker = std::move(m);
            }
        }

        y += style.space_before;
        // Most paragraphs have no capitals, hidden text or drop capital: their runs are used as they are.
        std::span<const richtext::TextRun> runs = para.runs;
        std::vector<richtext::TextRun> rewritten;
        const bool rewrite = style.drop_lines >= 2 ||
                             std::any_of(para.runs.begin(), para.runs.end(), [](const richtext::TextRun& r) {
                                 return r.all_caps || r.small_caps || r.hidden;
                             });
        if (rewrite) {
            rewritten = preprocess_caps(para.runs);
            insert_drop_cap(style, para.runs, rewritten);
            runs = rewritten;
        }
        double m = 1.0;
        for (const richtext::TextRun& r : para.runs) m = std::max(m, r.size);

        scratch.list.clear();
        scratch.styles.clear();
        scratch.extras.clear();
        PieceBuilder pb{shaper, hyphens, memo, points, style, resolve_lang(style.language), scratch, L + F, shaped};
        pb.out.list.reserve(para.char_len() + (style.auto_hyphenate ? para.char_len() / 3 : 0));
        std::uint32_t flat = flat_start;
        for (const richtext::TextRun& r : runs) {
            flat += std::uint32_t(pb.add_run(r, flat));
        }
        // A top-aligned piece followed by one that is not (or by none) is followed by a gap.
        if (pb.any_top_align) {
            std::vector<Piece>& list = pb.out.list;
            for (std::size_t j = 0; j < list.size(); ++j) {
                Piece& p = list[j];
                if (p.is(kTopAlign) && (j + 1 == list.size() || !list[j + 1].is(kTopAlign)))
                    pb.out.extra_of(p).gap_after = 0.18 * pb.out.styles[p.style].look.size;
            }
        }
        const Pieces& all = pb.out;
        const std::vector<Piece>& pieces = all.list;
        const std::size_t first_line = out.lines.size();
        const double spacing = style.leading > 0 ? style.leading : 1.2;
        const std::optional<double> exact =
            style.line_exact && *style.line_exact > 0.5 ? style.line_exact : std::nullopt;

        if (pieces.empty()) {
            const double h = exact ? *exact : spacing * m;
            y += h;
            const double avail = std::max(W - (L + F) - R, 1.0);
            double x = L + F;
            if (style.align == richtext::Align::Right) x += avail;
            else if (style.align == richtext::Align::Center) x += avail / 2;
            Line line;
            line.stops.push_back({flat_start, x});
            line.ascent = 0.8 * m;
            line.descent = 0.2 * m;
            line.baseline = y - 0.2 * m;
            line.start = flat_start;
            out.lines.push_back(std::move(line));
        } else {
            const double lh = exact ? *exact : spacing * m;
            const double probe = std::max(lh, 4.0);
            const double min_seg = std::max(m, 6.0) * wrap_min;
            std::size_t s = 0;
            bool first = true;
            const std::size_t n = pieces.size();
            while (s < n) {
                const double top = y;
                const double left = first ? L + F : L;
                const double avail = std::max(W - left - R, 1.0);
                const double right = left + avail;
                const Band band = nearby.blocked_range(top, probe, left, right, exclusions);

                // At most two free segments (x, width): left and right of the blocked range.
                std::array<std::pair<double, double>, 2> segs;
                std::size_t seg_count = 0;
                if (!band.blocked) {
                    segs[seg_count++] = {left, avail};
                } else {
                    const double lf = std::max(band.blocked->first - left, 0.0);
                    const double rf = std::max(right - band.blocked->second, 0.0);
                    if (lf >= min_seg) segs[seg_count++] = {left, lf};
                    if (rf >= min_seg) segs[seg_count++] = {band.blocked->second, rf};
                }
                if (seg_count == 0) {
                    // No room beside the obstacles: step down past them (at least 1 point).
                    y = std::max(band.next_y, top + 1.0);
                    if (!(y > top)) y = std::nextafter(top, INFINITY);
                    continue;
                }
                for (std::size_t k = 0; k < seg_count && s < n; ++k) {
                    const Fill fill = fill_segment(all, s, segs[k].first, segs[k].second);
                    const std::size_t e = std::max(fill.end, s + 1);
                    std::size_t next = e;
                    while (next < n && pieces[next].is_space()) ++next;
                    const bool last_piece = e == n;
                    // The last part of a visual line moves y; so does a part after which
                    // nothing but spaces is left, since no later part will.
                    const bool moves = k + 1 == seg_count || last_piece || next == n;
                    if (moves) {
                        emit_line(out, all, s, e, style.align, segs[k].first, segs[k].second, spacing,
                                  exact, y, last_piece, exclusions, line_scratch, fill.content);
                    } else {
                        double y_copy = y;
                        emit_line(out, all, s, e, style.align, segs[k].first, segs[k].second, spacing,
                                  exact, y_copy, last_piece, exclusions, line_scratch, fill.content);
                    }
                    s = next;
                }
                first = false;
            }
        }

        if (marker && first_line < out.lines.size()) out.lines[first_line].marker = std::move(marker);
        for (std::size_t l = first_line; l < out.lines.size(); ++l) out.lines[l].paragraph = std::uint32_t(pi);

        y += style.space_after;
        flat_start += std::uint32_t(para.char_len()) + 1;
        if (stop_early && y > height_limit) {
            out.stopped_at = flat_start;
            out.height = y;
            return out;
        }
    }
    out.height = y;
    return out;
}

}  // namespace text_layout::detail
