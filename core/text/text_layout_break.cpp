// The line breaker: pieces from shaped runs, then greedy breaking into the
// free segments that wrap obstacles and drop capitals leave.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "base/numeric.h"
#include "text/script_scale.h"
#include "text/text_layout_detail.h"
#include "base/utf8.h"

namespace text_layout::detail {

bool white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

namespace {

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

// The size a run is shaped at: superscript and subscript are smaller.
double shaped_size(const richtext::TextRun& run) {
    return run.baseline_shift != 0 && !run.top_align ? richtext::kScriptScale * run.size : run.size;
}

// What every piece of a run takes from it, but for its hyphen and pieces.
void set_style(RunStyle& st, const richtext::TextRun& run, double size, const ShapedText& shaped) {
    SegmentAttrs& look = st.look;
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
}

// The hyphen of one face at one size, shaped once per layout call.
struct HyphenGlyph {
    std::size_t face;
    double size;
    std::uint32_t glyph;
    double width;
};

// Shaping "-" again for every run of a face and size would cost as much as a short run.
// The list stays short so that a text of many sizes does not scan it for every run.
HyphenGlyph hyphen_glyph_of(Shaper& shaper, std::vector<HyphenGlyph>& hyphens, std::size_t face, double size) {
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
    bool any_break_point = false;
    std::size_t summed = 0;

    // Gives the run's length in characters, so that the caller need not count it again.
    std::size_t add_run(const richtext::TextRun& run, std::uint32_t flat) {
        const auto face = shaper.face(run);
        if (!face) return utf8::len(run.text);
        const double size = shaped_size(run);
        shaper.shape_into(*face, run.text, size, shaped);
        // Shaping that cannot give one glyph per character leaves the run out, as a missing face does.
        // A run has no more characters than bytes, so as many glyphs as bytes are enough without counting.
        if (shaped.glyphs.size() < run.text.size()) {
            const std::size_t count = utf8::len(run.text);
            if (shaped.glyphs.size() < count) return count;
        }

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
        set_style(st, run, size, shaped);
        st.hyphen_width = hyphen_width;
        st.hyphen_glyph = hyphen_glyph;
        const auto style_index = std::uint32_t(out.styles.size() - 1);
        const double scale = std::max(run.scale_x, 0.0);
        const std::uint8_t run_flags =
            std::uint8_t((run.top_align ? kTopAlign : 0) | (run.no_line_height ? kNoLineHeight : 0));
        if (run.top_align) any_top_align = true;
        std::vector<Piece>& pieces = out.list;
        const text::Glyph* const glyphs = shaped.glyphs.data();
        const std::size_t first_piece = pieces.size();
        const std::size_t extras_before = out.extras.size();

        // Locals rather than members and run fields, so that the loop keeps them in registers.
        const double tracking = run.tracking;
        const bool top_align = run.top_align;
        const std::size_t bytes = text.size();
        const auto* const byte = reinterpret_cast<const unsigned char*>(text.data());
        // Most characters are printable ASCII with nothing of their own to
        // look up but their word's break points: no outline to measure, no
        // tab or leader. Their pieces are made in a loop of their own.
        const bool quick = !top_align;
        const std::uint8_t quick_flags = std::uint8_t(run_flags | kPlain);
        std::size_t pos = 0, i = 0;
        while (pos < bytes) {
            // A leader after a spring fills the spring: only a stretch's first character can follow one.
            if (quick && byte[pos] >= 0x20 && byte[pos] < 0x7F && !(leader_char(byte[pos]) && after_spring())) {
                std::size_t stretch_end = pos + 1;
                while (stretch_end < bytes && byte[stretch_end] >= 0x20 && byte[stretch_end] < 0x7F) ++stretch_end;
                if (hyphenate) {
                    // As below, with each word's break points after their letters.
                    for (; pos < stretch_end; ++pos, ++i) {
                        const unsigned char c = byte[pos];
                        if (word_left == 0 && letter(c)) {
                            word_left = start_word(text, pos);
                            word_done = 0;
                            point = points.cbegin();
                        }
                        Piece& p = pieces.emplace_back();
                        const double g_next = pos + 1 < bytes ? glyphs[i + 1].x : shaped.advance;
                        p.advance = (g_next - glyphs[i].x + tracking) * scale;
                        p.flat = flat + std::uint32_t(i);
                        p.glyph = glyphs[i].id;
                        p.style = style_index;
                        p.ch = c;
                        p.flags = std::uint8_t(quick_flags | (c == ' ' ? kSpace : 0));
                        if (word_left != 0) {
                            --word_left;
                            if (point != points.cend() && *point == ++word_done) {
                                ++point;
                                Piece& h = pieces.emplace_back();
                                h.flat = flat + std::uint32_t(i) + 1;
                                h.ch = U'\u00AD';
                                h.style = style_index;
                                h.flags = kBreakPoint | kVirtual;
                                h.glyph = hyphen_glyph;
                                any_break_point = true;
                            }
                        }
                    }
                    if (pos == bytes) break;
                    continue;
                }
                const std::size_t made = pieces.size();
                const std::size_t want = made + (stretch_end - pos);
                if (pieces.capacity() < want) pieces.reserve(std::max(want, 2 * pieces.capacity()));
                pieces.resize(want);  // the pieces' extra and tab alignment stay as made: none
                Piece* p = pieces.data() + made;
                for (; pos < stretch_end; ++pos, ++i, ++p) {
                    const unsigned char c = byte[pos];
                    const double g_next = pos + 1 < bytes ? glyphs[i + 1].x : shaped.advance;
                    p->advance = (g_next - glyphs[i].x + tracking) * scale;
                    p->flat = flat + std::uint32_t(i);
                    p->glyph = glyphs[i].id;
                    p->style = style_index;
                    p->ch = c;
                    p->flags = std::uint8_t(quick_flags | (c == ' ' ? kSpace : 0));
                }
                if (pos == bytes) break;
            }
            const auto b0 = byte[pos];
            const utf8::Decoded d = b0 < 0x80 ? utf8::Decoded{b0, 1, true} : utf8::decode(text, pos);
            const char32_t c = d.cp;
            const bool last = pos + d.len == bytes;
            if (hyphenate && word_left == 0 && letter(c)) {
                word_left = start_word(text, pos);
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
                    const double g_next = !last ? glyphs[i + 1].x : shaped.advance;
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
                const double g_next = !last ? glyphs[i + 1].x : shaped.advance;
                p.advance = (g_next - glyphs[i].x + tracking) * scale;
                p.glyph = glyphs[i].id;
                p.flags = std::uint8_t(run_flags | (white_space(c) ? kSpace : 0));
                if (top_align) top_of(p, *face, size);
            }
            if (p.extra == kNoExtra && !(p.flags & (kBreakPoint | kFill))) p.flags |= kPlain;
            if (p.flags & kBreakPoint) any_break_point = true;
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
                    any_break_point = true;
                }
            }
            pos += d.len;
            ++i;
        }
        st.first_piece = std::uint32_t(first_piece);
        st.end_piece = std::uint32_t(pieces.size());
        st.uniform = !top_align && !run.no_line_height && out.extras.size() == extras_before;
        return i;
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

    HyphenGlyph hyphen_of(std::size_t face, double size) { return hyphen_glyph_of(shaper, hyphens, face, size); }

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
    std::size_t spaces;  // the spaces among the pieces content sums
};

// The end of the pieces that fill a segment at x of width w from piece s.
// Kept out of line: inside the breaker its loop would lose its registers.
// `hyphens` holds, per run style k, the room its visible hyphen takes at
// 2k and that of a zero-width space at 2k + 1 (Pieces::hyphen_advance), so
// that every piece can be asked without reaching into its style. Without
// break points (`BreakPoints` false) only word ends are looked at.
template <bool BreakPoints>
[[gnu::noinline]] Fill fill_segment(const Pieces& all, const double* hyphens, std::size_t s, double x, double w) {
    const Piece* const pieces = all.list.data();
    const std::size_t n = all.list.size();
    double total = 0, content = 0;
    bool tabbed = false;
    std::size_t spaces = 0, content_spaces = 0;
    std::size_t last_break = 0;  // 0: none yet (a break is always after some piece)
    double break_content = 0;
    bool break_tabbed = false;
    std::size_t break_spaces = 0;
    const auto result = [](std::size_t end, double c, bool t, std::size_t sp) {
        return Fill{end, t ? std::nullopt : std::optional(c), sp};
    };
    for (std::size_t j = s; j < n; ++j) {
        const Piece& p = pieces[j];
        if (p.extra == kNoExtra) [[likely]] {
            total += p.advance;
        } else {
            if (p.tab_align) tabbed = true;
            total += (p.tab_align ? tab_room(all, j, x + total) : p.advance) + all.extras[p.extra].gap_after;
        }
        const bool space = p.is_space();
        spaces += space;
        content = space ? content : total;
        content_spaces = space ? content_spaces : spaces;
        if (p.is(kForcedBreak)) [[unlikely]] return result(j + 1, content, tabbed, content_spaces);
        if (!(content <= w)) {
            if (last_break) return result(last_break, break_content, break_tabbed, break_spaces);
            return result(j + 1, content, tabbed, content_spaces);
        }
        // Chosen without branches, which hyphenation points would make hard to foresee.
        const bool word_end = !space && j + 1 < n && pieces[j + 1].is_space();
        bool take = word_end;
        if constexpr (BreakPoints) {
            const double hyphen = hyphens[2 * std::size_t(p.style) + (p.ch == U'\u200B')];
            take |= p.is_break_point() & (content + hyphen <= w);
        }
        last_break = take ? j + 1 : last_break;
        break_content = take ? content : break_content;
        break_tabbed = take ? tabbed : break_tabbed;
        break_spaces = take ? content_spaces : break_spaces;
    }
    return result(n, content, tabbed, content_spaces);
}

struct Band {
    std::optional<std::pair<double, double>> blocked;
    double next_y;  // from the paragraph's top
};

// Whether an obstacle or exclusion spanning [y0, y1] is looked at by a band (top, bottom).
bool overlaps(double y0, double y1, double top, double bottom) { return y0 < bottom && top < y1; }

// The x range an obstacle blocks in the band (top, bottom); none when none of its edges reach it.
std::optional<std::pair<double, double>> obstacle_range(const WrapObstacle& o, double top, double bottom) {
    const double g0 = top - o.margins.bottom;
    const double g1 = bottom + o.margins.top;
    double lo = INFINITY, hi = -INFINITY;
    const auto take = [&](double x) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    };
    for (const Edge& e : o.edges) {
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
    if (lo > hi) return std::nullopt;
    return std::pair{lo - o.margins.left, hi + o.margins.right};
}

// What a layout's paragraphs flow around: the wrap obstacles, and the drop
// capital exclusions of the paragraphs laid out so far, both in layout
// coordinates. Lines come down the layout, so what ends above a line's top is
// passed over from then on; should a line ever start higher than one before
// it (a negative space before), all are looked at again.
class Surroundings {
public:
    explicit Surroundings(std::span<const WrapObstacle> obstacles) {
        // Obstacles with non-finite coordinates (a singular frame transform, NaN
        // from a file) could block every segment without ever letting y move on.
        for (const WrapObstacle& o : obstacles)
            if (finite_obstacle(o)) usable_.push_back(&o);
        by_top_ = usable_;
        std::sort(by_top_.begin(), by_top_.end(),
                  [](const WrapObstacle* a, const WrapObstacle* b) { return a->bounds.y0 < b->bounds.y0; });
    }

    std::span<const WrapObstacle* const> obstacles() const { return usable_; }
    std::span<const Exclusion> exclusions() const { return carried_; }
    void add_exclusion(const Exclusion& e) { carried_.push_back(e); }

    // The blocked range of the band [top, top + probe] of a paragraph placed at
    // y0, its own exclusions (from its top) included.
    Band band(double y0, double top, double probe, double left, double right, std::span<const Exclusion> own) {
        Band b{std::nullopt, top + 1.0};
        const auto cover = [&](double x0, double x1) {
            if (!b.blocked) b.blocked = {x0, x1};
            else b.blocked = {std::min(b.blocked->first, x0), std::max(b.blocked->second, x1)};
        };
        const double atop = y0 + top, abottom = atop + probe;
        if (atop < last_top_) {
            next_ = 0;
            active_.clear();
            first_exclusion_ = 0;
        }
        last_top_ = atop;
        while (next_ < by_top_.size() && by_top_[next_]->bounds.y0 < abottom) active_.push_back(by_top_[next_++]);
        std::erase_if(active_, [&](const WrapObstacle* o) { return o->bounds.y1 <= atop; });
        for (const WrapObstacle* o : active_) {
            if (!overlaps(o->bounds.y0, o->bounds.y1, atop, abottom)) continue;
            const auto r = obstacle_range(*o, atop, abottom);
            if (!r || r->second <= left || r->first >= right) continue;
            cover(r->first, r->second);
            b.next_y = std::max(b.next_y, o->bounds.y1 - y0);
        }
        while (first_exclusion_ < carried_.size() && carried_[first_exclusion_].y1 <= atop) ++first_exclusion_;
        for (std::size_t k = first_exclusion_; k < carried_.size(); ++k) {
            const Exclusion& e = carried_[k];
            if (overlaps(e.y0, e.y1, atop, abottom) && e.x0 < right && e.x1 > left) {
                cover(e.x0, e.x1);
                b.next_y = std::max(b.next_y, e.y1 - y0);
            }
        }
        const double bottom = top + probe;
        for (const Exclusion& e : own) {
            if (overlaps(e.y0, e.y1, top, bottom) && e.x0 < right && e.x1 > left) {
                cover(e.x0, e.x1);
                b.next_y = std::max(b.next_y, e.y1);
            }
        }
        return b;
    }

private:
    std::vector<const WrapObstacle*> usable_;  // in the given order
    std::vector<const WrapObstacle*> by_top_;
    std::size_t next_ = 0;
    std::vector<const WrapObstacle*> active_;
    std::vector<Exclusion> carried_;
    std::size_t first_exclusion_ = 0;
    double last_top_ = -INFINITY;
};

// A paragraph laid out on its own: from its top (y = 0) and its first
// character (position 0), around what it finds at its place y0.
struct Laid {
    std::shared_ptr<const ParagraphLines> lines;
    double advance = 0;  // from its top to the next paragraph's top
    std::vector<Exclusion> exclusions;  // its own drop capitals
    // The area breaking asked about.
    double probe_lo = INFINITY, probe_hi = -INFINITY, probe_left = INFINITY, probe_right = -INFINITY;
    std::uint32_t chars = 0;  // its characters as stored
};

// The free segments (x, width) of the line whose top is `top`: at most two, left and right of
// what the obstacles block, none when the room beside them is too narrow (then `next_y` is where
// to look again). The area asked about is recorded in `laid`.
struct LineRoom {
    std::array<std::pair<double, double>, 2> segs;
    std::size_t count = 0;
    double next_y = 0;
};

LineRoom line_room(Surroundings& around, Laid& laid, double y0, double top, double probe, double left, double avail,
                   double min_seg) {
    const double right = left + avail;
    laid.probe_lo = std::min(laid.probe_lo, top);
    laid.probe_hi = std::max(laid.probe_hi, top + probe);
    // An indent that is not a number blocks nothing by x: then every x counts.
    const bool finite_x = std::isfinite(left) && std::isfinite(right);
    laid.probe_left = std::min(laid.probe_left, finite_x ? left : -INFINITY);
    laid.probe_right = std::max(laid.probe_right, finite_x ? right : INFINITY);
    const Band band = around.band(y0, top, probe, left, right, laid.exclusions);
    LineRoom room;
    room.next_y = band.next_y;
    if (!band.blocked) {
        room.segs[room.count++] = {left, avail};
    } else {
        const double lf = std::max(band.blocked->first - left, 0.0);
        const double rf = std::max(right - band.blocked->second, 0.0);
        if (lf >= min_seg) room.segs[room.count++] = {left, lf};
        if (rf >= min_seg) room.segs[room.count++] = {band.blocked->second, rf};
    }
    return room;
}

// Lines placed one by one, in arrays kept across the paragraphs of a layout
// call; ParagraphLines copies them out at their exact sizes. Of the views in
// lines only the sizes count (the arrays move as they grow); the arrays are
// grown ahead of each line, and only the first counts hold the paragraph's.
struct LineScratch {
    std::vector<Line> lines;
    std::vector<Segment> segments;
    std::vector<PlacedGlyph> glyphs;
    std::vector<CaretStop> stops;
    std::size_t segment_count = 0, glyph_count = 0, stop_count = 0;

    void clear() {
        lines.clear();
        segment_count = glyph_count = stop_count = 0;
    }
    void place(const Pieces& all, const LinePlan& plan, std::vector<Exclusion>& exclusions) {
        grow(segments, segment_count + plan.seg_bound);
        grow(glyphs, glyph_count + plan.glyph_bound);
        grow(stops, stop_count + plan.stops());
        LineSink sink{segments.data() + segment_count, glyphs.data() + glyph_count, stops.data() + stop_count};
        place_line(all, plan, sink, lines.emplace_back(), exclusions);
        segment_count = std::size_t(sink.segment - segments.data());
        glyph_count = std::size_t(sink.glyph - glyphs.data());
        stop_count = std::size_t(sink.stop - stops.data());
    }
    template <class T>
    static void grow(std::vector<T>& v, std::size_t n) {
        if (v.size() < n) v.resize(std::max(n, 2 * v.size()));
    }
};

// Buffers and memos one layout call keeps from paragraph to paragraph.
struct Workspace {
    Shaper& shaper;
    Surroundings& around;
    double width;
    double wrap_min;
    Pieces scratch;  // reused by every paragraph
    ShapedText shaped;  // reused by every run
    std::vector<LinePlan> plans;  // a paragraph's lines as planned, reused by every paragraph
    LineScratch lines;  // lines placed as they are planned, reused by every paragraph
    std::vector<double> hyphen_room;  // by run style, for fill_segment
    std::vector<HyphenGlyph> hyphens;
    HyphenMemo& memo;
    std::vector<std::size_t> points;
    // A plain paragraph's runs as shaped, one buffer per run, and its lines as planned.
    std::vector<ShapedText> plain_shaped = {};
    std::vector<PlainRun> plain_runs = {};
    std::vector<PlainLine> plain_lines = {};
    std::vector<std::uint32_t> plain_points = {};
    std::vector<std::uint32_t> seg_from = {};  // for fill_place_plain
};

// The words this thread has hyphenated, kept from one layout call to the
// next: typing lays one paragraph out per keystroke, and matching its words
// against the patterns again would cost more than breaking its lines. The
// memo bounds its own size; a layout started while another runs on the same
// thread (from a shaper, say) takes a memo of its own.
class ThreadHyphenMemo {
public:
    ThreadHyphenMemo() {
        if (!busy_) {
            busy_ = true;
            memo_ = &kept_;
        } else {
            memo_ = &own_.emplace();
        }
    }
    ~ThreadHyphenMemo() {
        if (memo_ == &kept_) busy_ = false;
    }
    ThreadHyphenMemo(const ThreadHyphenMemo&) = delete;
    ThreadHyphenMemo& operator=(const ThreadHyphenMemo&) = delete;
    HyphenMemo& get() { return *memo_; }

private:
    static thread_local HyphenMemo kept_;
    static thread_local bool busy_;
    std::optional<HyphenMemo> own_;
    HyphenMemo* memo_ = nullptr;
};

thread_local HyphenMemo ThreadHyphenMemo::kept_;
thread_local bool ThreadHyphenMemo::busy_ = false;

// Whether a run's text holds none of the characters pieces treat apart (a
// tab, a soft hyphen, a zero-width space, a line separator); `ascii` is set
// when it is all ASCII, and `spaces` counts its one-byte white space.
bool plain_bytes(std::string_view text, bool& ascii, std::size_t& spaces) {
    // One pass without an early exit, which the compiler vectorises; the runs
    // it flags (most of them for a lead byte of punctuation) are looked at again.
    // Spaces are counted in bytes, a block at a time, and compared as bytes,
    // which keeps the count in the vector's lanes.
    unsigned char wide = 0, flagged = 0;
    std::size_t count = 0;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.size(), at + 255);
        unsigned char block = 0;
        for (; at < end; ++at) {
            const unsigned char b = bytes[at];
            wide |= b;
            flagged |= static_cast<unsigned char>((b == '\t') | (b == 0xC2) | (b == 0xE2));
            block += static_cast<unsigned char>((b == ' ') | (static_cast<unsigned char>(b - 0x09) < 5));
        }
        count += block;
    }
    ascii = wide < 0x80;
    spaces = count;
    if (!flagged) return true;
    return text.find('\t') == text.npos && text.find("\xC2\xAD") == text.npos &&
           text.find("\xE2\x80\x8B") == text.npos && text.find("\xE2\x80\xA8") == text.npos;
}

namespace {

// Bit j set when byte j of the eight at p, all ASCII, is a letter.
unsigned ascii_letters8(const unsigned char* p) {
    if constexpr (std::endian::native != std::endian::little) {
        unsigned bits = 0;
        for (unsigned j = 0; j < 8; ++j) bits |= unsigned(unsigned((p[j] | 0x20) - 'a') < 26) << j;
        return bits;
    }
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    // Lower case with each byte's top bit set, so that no byte borrows from the next.
    const std::uint64_t t = v | (0xA0 * ones);
    const std::uint64_t letters = (t - 0x61 * ones) & ~(t - 0x7B * ones) & (0x80 * ones);
    // The top bits gathered into one byte, byte j's to bit j.
    return unsigned(((letters >> 7) * 0x0102040810204080ull) >> 56);
}

// Where the letters of ASCII text start and end, from a mask of 64 bytes at
// a time rather than a branch a byte.
class AsciiWords {
public:
    AsciiWords(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    // The first byte from pos on that is a letter (or is not one); size when none.
    std::size_t next(std::size_t pos, bool letter) {
        while (pos < size_) {
            std::uint64_t m = mask(pos / 64);
            m = (letter ? m : ~m) & (~std::uint64_t{0} << (pos % 64));
            if (m != 0) return std::min(size_, (pos & ~std::size_t{63}) + std::size_t(std::countr_zero(m)));
            pos = (pos | 63) + 1;
        }
        return size_;
    }

private:
    std::uint64_t mask(std::size_t block) {
        if (block == block_) return mask_;
        const std::size_t at = block * 64;
        const unsigned char* p = bytes_ + at;
        unsigned char tail[64];
        if (size_ - at < 64) {
            // Bytes past the end count as no letters.
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, p, size_ - at);
            p = tail;
        }
        std::uint64_t m = 0;
        for (unsigned j = 0; j < 8; ++j) m |= std::uint64_t(ascii_letters8(p + 8 * j)) << (8 * j);
        block_ = block;
        mask_ = m;
        return m;
    }

    const unsigned char* bytes_;
    std::size_t size_;
    std::size_t block_ = ~std::size_t{0};
    std::uint64_t mask_ = 0;
};

}  // namespace

// Appends the hyphenation points of a run's words, as pieces place them:
// after the c-th letter of a word of five letters or more, for each break
// count c in turn, as positions in the paragraph (the run starts at `first`).
// False when a count falls at a word's end: pieces would then put a point
// before a space or at the paragraph's end.
bool word_breaks(std::string_view text, bool ascii, std::uint32_t first, HyphenMemo& memo,
                 std::vector<std::size_t>& counts, std::vector<std::uint32_t>& out) {
    const auto letter = [](char32_t c) { return c < 0x80 ? unsigned((c | 0x20) - 'a') < 26 : word_letter(c); };
    const auto decode = [&](std::size_t pos) {
        const auto b = static_cast<unsigned char>(text[pos]);
        return b < 0x80 ? utf8::Decoded{b, 1, true} : utf8::decode(text, pos);
    };
    // Pieces meet the counts in turn as the letters come: a count not above
    // the one before, or past the word, is never met, nor those after it.
    // False for a count at the word's end.
    const auto add = [&out](const auto& word_counts, std::uint32_t start, std::size_t length) {
        std::size_t before = 0;
        for (const auto k : word_counts) {
            const auto c = std::size_t(static_cast<std::make_unsigned_t<decltype(k)>>(k));
            if (c <= before || c > length) break;
            if (c == length) return false;
            out.push_back(start + std::uint32_t(c));
            before = c;
        }
        return true;
    };
    if (ascii) {
        // A byte a character: words are found without decoding, and most
        // are met again, their counts read where the memo keeps them.
        AsciiWords words(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        for (std::size_t pos = 0;;) {
            const std::size_t from = words.next(pos, true);
            if (from == text.size()) return true;
            pos = words.next(from, false);
            const std::size_t length = pos - from;
            if (length < 5) continue;
            const std::string_view word = text.substr(from, length);
            const auto start = first + std::uint32_t(from);
            if (std::string_view kept; memo.kept_points(word, kept)) {
                if (!add(kept, start, length)) return false;
                continue;
            }
            counts.clear();
            memo.word_points(word, length, counts);
            if (!add(counts, start, length)) return false;
        }
    }
    std::size_t pos = 0;
    std::uint32_t i = 0;
    while (pos < text.size()) {
        utf8::Decoded d = decode(pos);
        if (!letter(d.cp)) {
            pos += d.len;
            ++i;
            continue;
        }
        const std::size_t from = pos;
        const std::uint32_t start = i;
        std::size_t length = 0;
        while (pos < text.size() && letter((d = decode(pos)).cp)) {
            pos += d.len;
            ++i;
            ++length;
        }
        if (length < 5) continue;
        counts.clear();
        memo.word_points(text.substr(from, pos - from), length, counts);
        if (!add(counts, first + start, length)) return false;
    }
    return true;
}

// Lays a plain paragraph out, as lay_paragraph would through pieces, from
// y (after its space before); false, with nothing laid, when the paragraph is
// not plain after all.
bool lay_plain(Workspace& ws, std::span<const richtext::TextRun> para_runs, const richtext::ParagraphStyle& style,
               const std::optional<MarkerData>& marker, double m, double y0, double y, Laid& out) {
    Laid laid;  // given to `out` only when laid out
    bool starts = true;
    for (const richtext::TextRun& r : para_runs) {
        if (r.top_align || r.no_line_height || !std::isfinite(r.baseline_shift)) return false;
        if (r.text.empty()) continue;
        // A paragraph starting with a space has a first line whose content starts after it.
        if (starts && white_space(utf8::decode(r.text, 0).cp)) return false;
        starts = false;
    }
    if (starts) return false;  // no characters

    std::vector<PlainRun>& runs = ws.plain_runs;
    runs.clear();
    std::vector<RunStyle>& styles = ws.scratch.styles;
    styles.clear();
    std::vector<std::uint32_t>& points = ws.plain_points;
    points.clear();
    const std::string language = style.auto_hyphenate ? resolve_lang(style.language) : std::string();
    std::uint32_t flat = 0;
    std::size_t ascii_spaces = 0;  // white space written as one byte, which takes no glyph
    for (const richtext::TextRun& r : para_runs) {
        if (r.text.empty()) continue;
        bool ascii = false;
        std::size_t run_spaces = 0;
        if (!plain_bytes(r.text, ascii, run_spaces)) return false;
        ascii_spaces += run_spaces;
        const auto face = ws.shaper.face(r);
        if (!face) return false;
        if (ws.plain_shaped.size() == runs.size()) ws.plain_shaped.emplace_back();
        ShapedText& shaped = ws.plain_shaped[runs.size()];
        const double size = shaped_size(r);
        ws.shaper.shape_into(*face, r.text, size, shaped);
        const std::size_t chars = ascii ? r.text.size() : utf8::len(r.text);
        if (shaped.glyphs.size() < chars) return false;
        RunStyle& st = styles.emplace_back();
        set_style(st, r, size, shaped);
        st.uniform = true;
        if (style.auto_hyphenate) {
            const HyphenGlyph h = hyphen_glyph_of(ws.shaper, ws.hyphens, *face, size);
            st.hyphen_glyph = h.glyph;
            st.hyphen_width = h.width;
            if (h.glyph != 0) {
                ws.memo.use_language(language);
                if (!word_breaks(r.text, ascii, flat, ws.memo, ws.points, points)) return false;
            }
        }
        PlainRun& pr = runs.emplace_back();
        pr.bytes = reinterpret_cast<const unsigned char*>(r.text.data());
        pr.size = r.text.size();
        pr.end = shaped.advance;
        pr.tracking = r.tracking;
        pr.scale = std::max(r.scale_x, 0.0);
        pr.first = flat;
        pr.chars = std::uint32_t(chars);
        pr.style = std::uint32_t(styles.size() - 1);
        pr.ascii = ascii;
        flat += std::uint32_t(chars);
    }
    for (std::size_t k = 0; k < runs.size(); ++k) runs[k].glyphs = ws.plain_shaped[k].glyphs.data();
    // Past the last point, one that no character is before, so that the
    // hot loops read the next point without a check.
    points.push_back(~std::uint32_t{0});
    const PlainText t{runs, styles, flat, std::span(points).first(points.size() - 1)};
    laid.chars = flat;

    const double W = ws.width;
    const double L = style.left_indent, F = style.first_indent, R = style.right_indent;
    const double spacing = style.leading > 0 ? style.leading : 1.2;
    const std::optional<double> exact =
        style.line_exact && *style.line_exact > 0.5 ? style.line_exact : std::nullopt;
    std::vector<PlainLine>& plans = ws.plain_lines;
    plans.clear();
    std::size_t seg_total = 0, glyph_total = 0, stop_total = 0;

    // The lines and segments as lay_paragraph finds them.
    const double lh = exact ? *exact : spacing * m;
    const double probe = std::max(lh, 4.0);
    const double min_seg = std::max(m, 6.0) * ws.wrap_min;
    const std::uint32_t n = t.chars;
    PlainAt s;
    std::size_t point = 0;  // the first hyphenation point after s
    bool first = true;
    // Left-aligned lines start where their segment does, known before they
    // are broken: they are placed as they are filled, into reused arrays.
    // Their glyphs and stops go straight to the paragraph's block, made with
    // room for every character and hyphenation point, less the spaces
    // written as one byte, which take no glyph.
    const bool fused = style.align == richtext::Align::Left;
    LineScratch& out_lines = ws.lines;
    out_lines.clear();
    std::shared_ptr<ParagraphLines> block;
    ParagraphLines::Room made;
    const std::size_t marker_glyphs = marker ? marker->glyphs.size() : 0;
    std::size_t stop_room = n + t.points.size() + 8 + n / 16;
    if (fused) {
        // The lines, segments and marker go after the stops once the lines
        // are counted: room for as many as most paragraphs take, so that the
        // block then shrinks in place rather than moving to grow.
        const std::size_t line_guess = n / 16 + 4;
        const std::size_t tail = line_guess * sizeof(Line) + (line_guess + runs.size()) * sizeof(Segment) +
                                 sizeof(ListMarker) + 3 * alignof(std::max_align_t);
        block = std::make_shared<ParagraphLines>(n - ascii_spaces + t.points.size() + 2 + marker_glyphs,
                                                 stop_room + tail / sizeof(CaretStop) + 1, made);
    }
    while (s.i < n) {
        const double top = y;
        const double left = first ? L + F : L;
        const double avail = std::max(W - left - R, 1.0);
        const LineRoom room = line_room(ws.around, laid, y0, top, probe, left, avail, min_seg);
        const auto& segs = room.segs;
        const std::size_t seg_count = room.count;
        if (seg_count == 0) {
            y = std::max(room.next_y, top + 1.0);
            if (!(y > top)) y = std::nextafter(top, INFINITY);
            continue;
        }
        for (std::size_t k = 0; k < seg_count && s.i < n; ++k) {
            while (point < t.points.size() && t.points[point] <= s.i) ++point;
            PlainPlaced placed;
            LineSink sink;
            if (fused) {
                LineScratch& o = out_lines;
                const std::size_t run_left = runs.size() - s.run;
                LineScratch::grow(o.segments, o.segment_count + run_left);
                LineScratch::grow(ws.seg_from, o.segment_count + run_left);
                // The line may go over every character and point left before it ends.
                const std::size_t stops_needed = o.stop_count + (n - s.i) + (t.points.size() - point) + 2;
                if (stops_needed > stop_room) {
                    stop_room = std::max(stops_needed, 2 * stop_room);
                    block->grow_stops(stop_room, made);
                }
                sink = {o.segments.data() + o.segment_count, made.glyphs + o.glyph_count, made.stops + o.stop_count};
            }
            const PlainFill fill =
                fused ? fill_place_plain(t, s, segs[k].second, point, segs[k].first, sink,
                                         ws.seg_from.data() + out_lines.segment_count, placed)
                      : fill_plain(t, s, segs[k].second, point);
            if (fill.point_first) return false;
            PlainAt next = fill.end;
            while (next.i < n && t.space_at(next)) next = t.next(next, t.read(next).len);
            const bool last_piece = fill.end.i == n;
            const bool moves = k + 1 == seg_count || last_piece || next.i == n;
            double y_copy = y;
            if (fused) {
                const PlainLine plan = plan_plain(t, s, point, fill, style.align, segs[k].first, segs[k].second,
                                                  spacing, exact, moves ? y : y_copy, last_piece);
                LineScratch& o = out_lines;
                finish_plain(t, plan, ws.seg_from.data() + o.segment_count, placed, sink, o.lines.emplace_back());
                o.segment_count = std::size_t(sink.segment - o.segments.data());
                o.glyph_count = std::size_t(sink.glyph - made.glyphs);
                o.stop_count = std::size_t(sink.stop - made.stops);
                s = next;
                continue;
            }
            const PlainLine& plan = plans.emplace_back(plan_plain(t, s, point, fill, style.align, segs[k].first,
                                                                  segs[k].second, spacing, exact,
                                                                  moves ? y : y_copy, last_piece));
            seg_total += plan.seg_bound;
            glyph_total += plan.glyphs;
            stop_total += plan.stops();
            s = next;
        }
        first = false;
    }

    laid.advance = y + style.space_after;
    if (fused) {
        // The marker's glyphs follow the lines' glyphs.
        LineScratch& o = out_lines;
        ListMarker placed_marker;
        std::span<const ListMarker> markers;
        if (marker && !o.lines.empty()) {
            std::copy(marker->glyphs.begin(), marker->glyphs.end(), made.glyphs + o.glyph_count);
            placed_marker = ListMarker{*marker, std::span(made.glyphs + o.glyph_count, marker_glyphs)};
            o.glyph_count += marker_glyphs;
            o.lines.front().marker = &placed_marker;
            markers = std::span(&placed_marker, 1);
        }
        block->close(o.lines, std::span(o.segments).first(o.segment_count), markers, o.glyph_count, o.stop_count);
        laid.lines = std::move(block);
        PLAIN_FILLED_AND_PLACED += o.lines.size();
        o.clear();
        out = std::move(laid);
        ++PLAIN_PARAGRAPHS;
        return true;
    }
    ParagraphLines::Room room;
    const bool with_marker = marker && !plans.empty();
    auto lines = std::make_shared<ParagraphLines>(plans.size(), seg_total, with_marker ? 1 : 0,
                                                  glyph_total + marker_glyphs, stop_total, room);
    LineSink sink{room.segments, room.glyphs, room.stops};
    for (std::size_t i = 0; i < plans.size(); ++i) place_plain(t, plans[i], sink, room.lines[i]);
    if (with_marker) {
        std::copy(marker->glyphs.begin(), marker->glyphs.end(), sink.glyph);
        room.markers[0] = ListMarker{*marker, std::span(sink.glyph, marker_glyphs)};
        room.lines[0].marker = &room.markers[0];
    }
    laid.lines = std::move(lines);
    out = std::move(laid);
    ++PLAIN_PARAGRAPHS;
    return true;
}

// Runs cut where their face does not draw a character and another face does: those characters
// go in runs of their own in that face. The characters stay as they are, so positions hold.
// None when no face stands in for any of them.
std::optional<std::vector<richtext::TextRun>> split_stand_ins(Shaper& shaper, std::span<const richtext::TextRun> runs,
                                                              std::string_view language) {
    std::vector<richtext::TextRun> out;
    out.reserve(runs.size());
    bool any = false;
    for (const richtext::TextRun& r : runs) {
        const std::size_t first = shaper.first_undrawn(r);
        if (first == std::string_view::npos) {
            out.push_back(r);
            continue;
        }
        // The face standing in for the piece being gathered; none for the run's own.
        std::optional<std::uint64_t> current;
        std::size_t start = 0;
        const std::string& text = r.text;
        const auto flush = [&](std::size_t end) {
            if (end <= start) return;
            richtext::TextRun piece = r;
            piece.text = text.substr(start, end - start);
            if (current) {
                piece.font = *current;
                piece.embedded.reset();
            }
            out.push_back(std::move(piece));
        };
        for (std::size_t i = first; i < text.size();) {
            const utf8::Decoded d = utf8::decode(text, i);
            std::optional<std::uint64_t> face;
            if (!shaper.draws(r, d.cp)) face = shaper.stand_in(r, d.cp, language);
            any = any || face;
            if (face != current) {
                flush(i);
                start = i;
                current = face;
            }
            i += std::max<std::size_t>(d.len, 1);
        }
        flush(text.size());
    }
    if (!any) return std::nullopt;
    return out;
}

Laid lay_paragraph(Workspace& ws, const richtext::Paragraph& para, const std::optional<std::string>& marker_text,
                   double y0) {
    Shaper& shaper = ws.shaper;
    const double W = ws.width;
    Laid laid;

    std::optional<richtext::ParagraphStyle> list_style;
    if (marker_text) list_style = list_effective_style(para.style);
    const richtext::ParagraphStyle& style = list_style ? *list_style : para.style;
    const double L = style.left_indent, F = style.first_indent, R = style.right_indent;

    std::optional<MarkerData> marker;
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
            MarkerData m;
            // Each glyph stands for its own character of the label, so that exports read
            // "a." or "2." back from it.
            const std::u32string chars = utf8::to_u32(*marker_text);
            for (std::size_t k = 0; k < s.glyphs.size(); ++k)
                m.glyphs.push_back({s.glyphs[k].x, s.glyphs[k].id, k < chars.size() ? chars[k] : U' '});
            m.embedded = first.embedded;
            m.font = numeric::saturating_cast<std::uint32_t>(double(first.font));
            m.x = list_marker_x(para.style);
            m.size = first.size;
            m.color = first.color;
            marker = std::move(m);
        }
    }

    double y = style.space_before;
    // Most paragraphs have no capitals, hidden text or drop capital: their runs are used as they are.
    std::span<const richtext::TextRun> runs = para.runs;
    std::vector<richtext::TextRun> rewritten;
    // Characters the run's face lacks are set in a face that has them, where one does.
    std::optional<std::vector<richtext::TextRun>> stood;
    if (std::any_of(para.runs.begin(), para.runs.end(),
                    [&](const richtext::TextRun& r) { return shaper.first_undrawn(r) != std::string_view::npos; }))
        stood = split_stand_ins(shaper, para.runs, style.language.value_or(""));
    const bool caps = style.drop_lines >= 2 ||
                      std::any_of(para.runs.begin(), para.runs.end(), [](const richtext::TextRun& r) {
                          return r.all_caps || r.small_caps || r.hidden;
                      });
    const bool rewrite = stood || caps;
    if (caps) {
        rewritten = preprocess_caps(stood ? *stood : para.runs);
        insert_drop_cap(style, para.runs, rewritten);
        runs = rewritten;
    } else if (stood) {
        runs = *stood;
    }
    double m = 1.0;
    for (const richtext::TextRun& r : para.runs) m = std::max(m, r.size);
    // Runs cut for stand-in faces keep every character where it was: they are laid out the
    // plain way as well.
    if (!caps && !PIECES_ONLY && lay_plain(ws, runs, style, marker, m, y0, y, laid)) return laid;

    Pieces& scratch = ws.scratch;
    scratch.list.clear();
    scratch.styles.clear();
    scratch.extras.clear();
    PieceBuilder pb{shaper, ws.hyphens, ws.memo, ws.points, style, resolve_lang(style.language), scratch, L + F,
                    ws.shaped};
    // A character takes at least a byte.
    std::size_t bytes = 0;
    for (const richtext::TextRun& r : runs) bytes += r.text.size();
    pb.out.list.reserve(bytes + (style.auto_hyphenate ? bytes / 3 : 0));
    std::uint32_t flat = 0;
    for (const richtext::TextRun& r : runs) flat += std::uint32_t(pb.add_run(r, flat));
    // Runs as rewritten for capitals, hidden text or a drop capital need not count as stored.
    laid.chars = rewrite ? std::uint32_t(para.char_len()) : flat;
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
    std::vector<double>& hyphen_room = ws.hyphen_room;
    hyphen_room.clear();
    for (const RunStyle& st : all.styles) {
        hyphen_room.push_back(st.hyphen_width + st.tracking);
        hyphen_room.push_back(st.tracking);
    }
    const double* const hyphens = hyphen_room.data();
    const double spacing = style.leading > 0 ? style.leading : 1.2;
    const std::optional<double> exact =
        style.line_exact && *style.line_exact > 0.5 ? style.line_exact : std::nullopt;

    // Lines are planned as they are broken and placed at the end, straight
    // into the paragraph's block, whose sizes the plans give. A line with a
    // drop capital must be placed before the next is broken, since the
    // capital's exclusion narrows the lines below it: such a paragraph, and
    // an empty one, is placed line by line in reused arrays and copied out.
    LineScratch& out = ws.lines;
    out.clear();
    std::vector<LinePlan>& plans = ws.plans;
    plans.clear();
    const bool in_place = !pieces.empty() && !pb.any_top_align;
    std::size_t seg_total = 0, glyph_total = 0, stop_total = 0;
    const auto add_line = [&](const LinePlan& plan) {
        if (in_place) {
            plans.push_back(plan);
            seg_total += plan.seg_bound;
            glyph_total += plan.glyph_bound;
            stop_total += plan.stops();
        } else {
            out.place(all, plan, laid.exclusions);
        }
    };
    if (pieces.empty()) {
        const double h = exact ? *exact : spacing * m;
        y += h;
        const double avail = std::max(W - (L + F) - R, 1.0);
        double x = L + F;
        if (style.align == richtext::Align::Right) x += avail;
        else if (style.align == richtext::Align::Center) x += avail / 2;
        LineScratch::grow(out.stops, 1);
        out.stops[0] = {0, x};
        out.stop_count = 1;
        Line& line = out.lines.emplace_back();
        line.stops = std::span(out.stops).first(1);
        line.ascent = 0.8 * m;
        line.descent = 0.2 * m;
        line.baseline = y - 0.2 * m;
    } else {
        const double lh = exact ? *exact : spacing * m;
        const double probe = std::max(lh, 4.0);
        const double min_seg = std::max(m, 6.0) * ws.wrap_min;
        std::size_t s = 0;
        bool first = true;
        const std::size_t n = pieces.size();
        while (s < n) {
            const double top = y;
            const double left = first ? L + F : L;
            const double avail = std::max(W - left - R, 1.0);
            const LineRoom room = line_room(ws.around, laid, y0, top, probe, left, avail, min_seg);
            const auto& segs = room.segs;
            const std::size_t seg_count = room.count;
            if (seg_count == 0) {
                // No room beside the obstacles: step down past them (at least 1 point).
                y = std::max(room.next_y, top + 1.0);
                if (!(y > top)) y = std::nextafter(top, INFINITY);
                continue;
            }
            for (std::size_t k = 0; k < seg_count && s < n; ++k) {
                const Fill fill = pb.any_break_point
                                      ? fill_segment<true>(all, hyphens, s, segs[k].first, segs[k].second)
                                      : fill_segment<false>(all, hyphens, s, segs[k].first, segs[k].second);
                const std::size_t e = std::max(fill.end, s + 1);
                std::size_t next = e;
                while (next < n && pieces[next].is_space()) ++next;
                const bool last_piece = e == n;
                // The last part of a visual line moves y; so does a part after which
                // nothing but spaces is left, since no later part will.
                const bool moves = k + 1 == seg_count || last_piece || next == n;
                double y_copy = y;
                add_line(plan_line(all, s, e, style.align, segs[k].first, segs[k].second, spacing, exact,
                                   moves ? y : y_copy, last_piece, fill.content, fill.spaces));
                s = next;
            }
            first = false;
        }
    }

    laid.advance = y + style.space_after;
    if (in_place) {
        // The marker's glyphs follow the lines' glyphs.
        const std::size_t marker_glyphs = marker ? marker->glyphs.size() : 0;
        ParagraphLines::Room room;
        const bool with_marker = marker && !plans.empty();
        auto lines = std::make_shared<ParagraphLines>(plans.size(), seg_total, with_marker ? 1 : 0,
                                                      glyph_total + marker_glyphs, stop_total, room);
        LineSink sink{room.segments, room.glyphs, room.stops};
        for (std::size_t i = 0; i < plans.size(); ++i) place_line(all, plans[i], sink, room.lines[i], laid.exclusions);
        if (with_marker) {
            std::copy(marker->glyphs.begin(), marker->glyphs.end(), sink.glyph);
            room.markers[0] = ListMarker{*marker, std::span(sink.glyph, marker_glyphs)};
            room.lines[0].marker = &room.markers[0];
        }
        laid.lines = std::move(lines);
        return laid;
    }
    // The marker's glyphs follow the lines' glyphs.
    ListMarker placed_marker;
    std::span<const ListMarker> markers;
    if (marker && !out.lines.empty()) {
        const std::size_t n = marker->glyphs.size();
        LineScratch::grow(out.glyphs, out.glyph_count + n);
        std::copy(marker->glyphs.begin(), marker->glyphs.end(), out.glyphs.begin() + std::ptrdiff_t(out.glyph_count));
        placed_marker = ListMarker{*marker, std::span(out.glyphs).subspan(out.glyph_count, n)};
        out.glyph_count += n;
        out.lines.front().marker = &placed_marker;
        markers = std::span(&placed_marker, 1);
    }
    laid.lines = std::make_shared<const ParagraphLines>(
        out.lines, std::span(out.segments).first(out.segment_count), std::span(out.glyphs).first(out.glyph_count),
        std::span(out.stops).first(out.stop_count), markers);
    out.clear();
    return laid;
}

// ---- Keeping paragraphs from one layout to the next ----

// What a paragraph at y0 whose breaking asked about an area (from its top)
// may have met: every obstacle and exclusion whose extent touches the area,
// with a margin for the rounding of y0 + y. Breaking passes over whatever
// lies wholly above, below, left or right of the segment it fills, so a
// paragraph that meets nothing is laid out the same wherever it stands.
struct Touching {
    double lo, hi, left, right;
    Touching(const MemoEntry& e, double y0) {
        const double eps = 1e-9 * (std::abs(y0) + std::abs(e.probe_lo) + std::abs(e.probe_hi) + 1.0);
        lo = y0 + e.probe_lo - eps;
        hi = y0 + e.probe_hi + eps;
        const double xeps = 1e-9 * (std::abs(e.probe_left) + std::abs(e.probe_right) + 1.0);
        left = e.probe_left - xeps;
        right = e.probe_right + xeps;
    }
    bool operator()(double x0, double y0, double x1, double y1) const {
        return y0 < hi && lo < y1 && x0 < right && left < x1;
    }
};

bool asked(const MemoEntry& e) { return e.probe_lo <= e.probe_hi; }

void record_met(MemoEntry& e, const Surroundings& around, double y0) {
    e.y0 = y0;
    if (!asked(e)) return;
    const Touching near(e, y0);
    for (const WrapObstacle* o : around.obstacles())
        if (near(o->bounds.x0, o->bounds.y0, o->bounds.x1, o->bounds.y1)) e.met_obstacles.push_back(*o);
    for (const Exclusion& x : around.exclusions())
        if (near(x.x0, x.y0, x.x1, x.y1)) e.met_exclusions.push_back(x);
}

// Whether a kept paragraph placed at y0 meets what it met when it was laid out.
bool same_surroundings(const MemoEntry& e, const Surroundings& around, double y0) {
    if (!asked(e)) return true;
    const bool met = !e.met_obstacles.empty() || !e.met_exclusions.empty();
    if (met && !(y0 == e.y0)) return false;
    const Touching near(e, y0);
    std::size_t k = 0;
    for (const WrapObstacle* o : around.obstacles()) {
        if (!near(o->bounds.x0, o->bounds.y0, o->bounds.x1, o->bounds.y1)) continue;
        if (k == e.met_obstacles.size() || !(e.met_obstacles[k] == *o)) return false;
        ++k;
    }
    if (k != e.met_obstacles.size()) return false;
    k = 0;
    for (const Exclusion& x : around.exclusions()) {
        if (!near(x.x0, x.y0, x.x1, x.y1)) continue;
        if (k == e.met_exclusions.size() || !(e.met_exclusions[k] == x)) return false;
        ++k;
    }
    return k == e.met_exclusions.size();
}

// Finds kept paragraphs for the paragraphs of a new layout: a text edited
// since its last layout keeps its paragraphs before the edit at their index
// and those after it at their index from the end; paragraphs that moved
// further (between the frames of a story) are found by their content.
class Keeper {
public:
    // The first `known_same` paragraphs are known to equal those of previous[0].
    Keeper(std::span<const LayoutMemo* const> previous, std::span<const std::uint64_t> fonts, double wrap_min,
           bool kerning, std::size_t paragraphs, std::size_t known_same) {
        for (const LayoutMemo* m : previous)
            if (m && m->wrap_min == wrap_min && m->kerning == kerning &&
                std::equal(m->fonts.begin(), m->fonts.end(), fonts.begin(), fonts.end()))
                usable_.push_back(m);
        if (usable_.size() == 1) shift_ = std::ptrdiff_t(usable_[0]->entries.size()) - std::ptrdiff_t(paragraphs);
        if (usable_.size() == 1 && usable_[0] == previous[0])
            known_same_ = std::min(known_same, usable_[0]->entries.size());
    }

    const std::shared_ptr<const MemoEntry>* find(std::size_t i, const richtext::Paragraph& para,
                                                 const std::optional<std::string>& marker, double width,
                                                 const Surroundings& around, double y0) {
        const auto fits = [&](const std::shared_ptr<const MemoEntry>& e, bool known = false) {
            return e->width == width && e->marker == marker && same_surroundings(*e, around, y0) &&
                   (known || e->para == para);
        };
        if (usable_.empty()) return nullptr;
        if (usable_.size() == 1) {
            const auto& entries = usable_[0]->entries;
            if (i < entries.size() && fits(entries[i], i < known_same_)) return &entries[i];
            const std::ptrdiff_t j = std::ptrdiff_t(i) + shift_;
            if (shift_ != 0 && j >= 0 && std::size_t(j) < entries.size() && fits(entries[std::size_t(j)]))
                return &entries[std::size_t(j)];
            return nullptr;
        }
        if (by_content_.empty()) index();
        const auto range = by_content_.equal_range(hash_of(para));
        for (auto it = range.first; it != range.second; ++it)
            if (fits(*it->second)) return it->second;
        return nullptr;
    }

private:
    static std::size_t hash_of(const richtext::Paragraph& p) {
        std::size_t h = std::hash<std::size_t>{}(p.runs.size());
        for (const richtext::TextRun& r : p.runs)
            h = h * 1099511628211u ^ std::hash<std::string_view>{}(r.text);
        return h;
    }
    void index() {
        for (const LayoutMemo* m : usable_)
            for (const auto& e : m->entries) by_content_.emplace(hash_of(e->para), &e);
    }

    std::vector<const LayoutMemo*> usable_;
    std::ptrdiff_t shift_ = 0;
    std::size_t known_same_ = 0;
    std::unordered_multimap<std::size_t, const std::shared_ptr<const MemoEntry>*> by_content_;
};

}  // namespace

LaidOut layout_with(const richtext::RichText& rt, Shaper& shaper, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early) {
    return layout_with(rt, shaper, obstacles, width, height_limit, stop_early, {}, {}, nullptr);
}

LaidOut layout_with(const richtext::RichText& rt, Shaper& shaper, std::span<const WrapObstacle> obstacles,
                    double width, double height_limit, bool stop_early, std::span<const LayoutMemo* const> previous,
                    std::span<const std::uint64_t> fonts, LayoutMemo* memo, std::size_t known_same) {
    LaidOut out;
    const double W = width > 0 ? width : kUnlimitedWidth;
    out.width = W;
    const double wrap_min = WRAP_MIN_EM;
    const bool kerning = text::KERNING;
    if (memo) {
        memo->fonts.assign(fonts.begin(), fonts.end());
        memo->wrap_min = wrap_min;
        memo->kerning = kerning;
        memo->entries.clear();
        memo->entries.reserve(rt.paragraphs.size());
        memo->width = width;
        memo->height_limit = height_limit;
        memo->stop_early = stop_early;
        memo->complete = false;
        memo->obstacles.assign(obstacles.begin(), obstacles.end());
    }
    Keeper keeper(previous, fonts, wrap_min, kerning, rt.paragraphs.size(), known_same);
    Surroundings around(obstacles);
    ThreadHyphenMemo hyphen_memo;
    Workspace ws{shaper, around, W, wrap_min, {}, {}, {}, {}, {}, {}, hyphen_memo.get(), {}, {}, {}, {}, {}};

    double y = 0;
    std::uint32_t flat_start = 0;
    ListCounters counters;
    out.lines.reserve(rt.paragraphs.size());
    for (std::size_t pi = 0; pi < rt.paragraphs.size(); ++pi) {
        const richtext::Paragraph& para = rt.paragraphs[pi];
        const std::optional<std::string> marker_text = list_marker_text(para.style, counters);
        std::shared_ptr<const MemoEntry> entry;
        if (const auto* kept = keeper.find(pi, para, marker_text, W, around, y)) entry = *kept;
        if (!entry) {
            Laid laid = lay_paragraph(ws, para, marker_text, y);
            auto made = std::make_shared<MemoEntry>();
            made->lines = std::move(laid.lines);
            made->advance = laid.advance;
            made->chars = laid.chars;
            made->exclusions = std::move(laid.exclusions);
            made->probe_lo = laid.probe_lo;
            made->probe_hi = laid.probe_hi;
            made->probe_left = laid.probe_left;
            made->probe_right = laid.probe_right;
            if (memo) {
                made->para = para;
                made->marker = marker_text;
                made->width = W;
                record_met(*made, around, y);
            }
            entry = std::move(made);
        }
        out.lines.add(entry->lines, y, flat_start, std::uint32_t(pi));
        for (const Exclusion& e : entry->exclusions) around.add_exclusion({e.x0, e.x1, y + e.y0, y + e.y1});
        y += entry->advance;
        flat_start += entry->chars + 1;
        if (memo) memo->entries.push_back(std::move(entry));
        if (stop_early && y > height_limit) {
            out.stopped_at = flat_start;
            out.height = y;
            return out;
        }
    }
    out.height = y;
    if (memo) memo->complete = true;
    return out;
}

}  // namespace text_layout::detail
