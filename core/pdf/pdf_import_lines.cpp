// Text reconstruction, first stages: fragments put in reading order, large initials taken
// out, the page's statistics, and fragments joined into text lines.
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "base/numeric.h"
#include "base/utf8.h"
#include "editing/autocorrect.h"
#include "pdf/pdf_import.h"
#include "pdf/pdf_import_recon.h"
#include "text/script_scale.h"

namespace pdf_import {

// ---- text helpers ---------------------------------------------------------------------------

namespace recon {

bool is_white(char32_t c) noexcept { return autocorrect::is_white_space(c); }

bool is_alpha(char32_t c) noexcept {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_lower(char32_t c) noexcept {
    if (c < 0x80) return c >= 'a' && c <= 'z';
    return c >= 0xAA && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE);
}

bool is_numeric(char32_t c) noexcept {
    if (c < 0x80) return c >= '0' && c <= '9';
    return c >= 0xB2 && u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

std::size_t chars(std::string_view s) noexcept { return utf8::len(s); }

int color_distance(const color::Hsva& a, const color::Hsva& b) noexcept {
    const auto p = a.to_srgba_unmultiplied(), q = b.to_srgba_unmultiplied();
    int d = 0;
    for (int i = 0; i < 3; ++i) d += std::abs(int{p[i]} - int{q[i]});
    return d;
}

double nan_max(double a, double b) noexcept { return std::isnan(a) ? b : (std::isnan(b) ? a : std::max(a, b)); }

bool same_style(const richtext::TextRun& a, const richtext::TextRun& b) {
    return a.font == b.font && a.embedded == b.embedded && std::abs(a.size - b.size) < 0.5 && a.color == b.color &&
           a.bold == b.bold && a.italic == b.italic && std::abs(a.baseline_shift - b.baseline_shift) < 0.05 &&
           std::abs(a.scale_x - b.scale_x) < 0.01 &&
           std::abs(a.tracking - b.tracking) < std::max(0.05, 0.1 * std::max(a.size, b.size));
}

void merge_run(richtext::TextRun& into, std::string_view text, double tracking) {
    const std::size_t n = chars(into.text), m = chars(text);
    if (n + m > 0 && into.tracking != tracking)
        into.tracking = (static_cast<double>(n) * into.tracking + static_cast<double>(m) * tracking) /
                        static_cast<double>(n + m);
    into.text += text;
}

std::optional<text::FontData> face_of(const text::FontLibrary& library, std::span<const text::FontData> embedded,
                                      std::optional<std::uint32_t> slot, std::uint64_t font) {
    return text::run_face(library, embedded, slot, font);
}

}  // namespace recon

using namespace recon;

std::int64_t pos_key(double v) noexcept { return numeric::saturating_round<std::int64_t>(2.0 * v); }

namespace {
bool ascii_white(unsigned char c) noexcept { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
}  // namespace

std::string_view recon::trim_white(std::string_view s) noexcept {
    std::size_t start = 0;
    while (start < s.size()) {
        // Most text is ASCII: its bytes are told apart without decoding.
        const auto byte = static_cast<unsigned char>(s[start]);
        if (byte < 0x80) {
            if (!ascii_white(byte)) break;
            ++start;
            continue;
        }
        const auto d = utf8::decode(s, start);
        if (!is_white(d.cp)) break;
        start += d.len;
    }
    std::size_t end = s.size();
    while (end > start) {
        const auto byte = static_cast<unsigned char>(s[end - 1]);
        if (byte < 0x80) {
            if (!ascii_white(byte)) break;
            --end;
            continue;
        }
        // Step back to the start of the last character.
        std::size_t b = end - 1;
        while (b > start && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80 && end - b < 4) --b;
        const auto d = utf8::decode(s, b);
        if (b + d.len != end || !is_white(d.cp)) break;
        end = b;
    }
    return s.substr(start, end - start);
}

std::string recon::debug_quoted(std::string_view s) {
    std::string out = "\"";
    for (char32_t c : utf8::chars(s)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0x200B)
                    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
                else
                    utf8::append(out, c);
        }
    }
    return out + "\"";
}

// ---- page statistics ----------------------------------------------------------------------

namespace {

// The flag at a key of a table that starts at `from`; none outside it. The offset is taken in
// unsigned arithmetic: keys span the whole 64-bit range.
bool flag_at(std::span<const std::uint8_t> flags, std::int64_t from, std::int64_t key, std::uint8_t bit) noexcept {
    if (key < from) return false;
    const std::uint64_t i = static_cast<std::uint64_t>(key) - static_cast<std::uint64_t>(from);
    return i < flags.size() && (flags[i] & bit) != 0;
}

// Whether keys from lo to hi are few enough to be counted in a table: about a page's width in
// half points, or no more than the fragments would take anyway.
bool narrow_range(std::int64_t lo, std::int64_t hi, std::size_t n) noexcept {
    return static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo) <= 4 * static_cast<std::uint64_t>(n) + 4096;
}

}  // namespace

bool PageStats::is_aligned(std::int64_t key) const noexcept {
    return flags.empty() ? std::ranges::binary_search(aligned, key) : flag_at(flags, flags_from, key, 1);
}
bool PageStats::is_repeated(std::int64_t key) const noexcept {
    return flags.empty() ? std::ranges::binary_search(repeated, key) : flag_at(flags, flags_from, key, 2);
}

namespace {

// A start repeated at the key or one beside it; keys of far-off text sit at the ends of the range.
bool repeated_near(const PageStats& stats, std::int64_t key) {
    return stats.is_repeated(key) ||
           (key > std::numeric_limits<std::int64_t>::min() && stats.is_repeated(key - 1)) ||
           (key < std::numeric_limits<std::int64_t>::max() && stats.is_repeated(key + 1));
}

}  // namespace

std::optional<std::size_t> PageStats::column_of(double v) const noexcept {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].first - 1 <= v && v <= columns[i].second + 1) return i;
    return std::nullopt;
}

namespace {

bool blank(const Frag& f) { return trimmed(f.text).empty(); }

// A smaller fragment raised into the ascent or lowered into the descent of text of `size` whose
// baseline is `y`: a superscript, a subscript or a note mark, a few characters at most.
bool is_script(const Frag& s, double y, double size) {
    if (!(s.size <= 0.8 * size && s.size >= 0.3 * size)) return false;
    const double up = y - s.y;
    if (!(up <= 0.6 * size && up >= -0.35 * size)) return false;
    return chars(trimmed(s.text)) <= 6;
}

// Ascending with NaN last, so that sorting sizes is a total order.
bool size_less(double a, double b) { return std::isnan(b) ? !std::isnan(a) : a < b; }

std::optional<double> median_size(std::span<const Frag> frags) {
    std::vector<double> sizes;
    for (const Frag& f : frags)
        if (!blank(f)) sizes.push_back(f.size);
    if (sizes.empty()) return std::nullopt;
    const auto mid = sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2);
    std::ranges::nth_element(sizes, mid, size_less);
    return *mid;
}

// Fragments that no fragment near their baseline of at least 0.6 of their size speaks
// against being a big letter: few characters, all in large type. Only the fragments within
// the y-window are looked at, through the order by y.
std::vector<bool> big_letter_marks(std::span<const Frag> frags, double median) {
    const std::size_t n = frags.size();
    std::vector<bool> marks(n, false);
    std::vector<std::uint32_t> by_y;  // visible fragments with a y to compare, ascending
    std::vector<std::size_t> visible_chars(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view t = trimmed(frags[i].text);
        visible_chars[i] = chars(t);
        if (!t.empty() && !std::isnan(frags[i].y)) by_y.push_back(static_cast<std::uint32_t>(i));
    }
    std::ranges::stable_sort(by_y, [&](std::uint32_t a, std::uint32_t b) { return frags[a].y < frags[b].y; });
    for (std::size_t i = 0; i < n; ++i) {
        const Frag& f = frags[i];
        const double window = 0.3 * f.size;
        bool marked = true;
        if (window > 0 && !std::isnan(f.y)) {
            const double lo = f.y - window;
            auto it = std::ranges::upper_bound(by_y, lo, std::less<>{}, [&](std::uint32_t k) { return frags[k].y; });
            std::size_t total = 0;
            for (; it != by_y.end(); ++it) {
                const Frag& p = frags[*it];
                if (!(p.y - f.y < window)) break;
                if (!(std::abs(p.y - f.y) < window) || !(p.size >= 0.6 * f.size)) continue;
                total += visible_chars[*it];
                if (visible_chars[*it] > 2 || !(p.size >= 2 * median) || total >= 4) {
                    marked = false;
                    break;
                }
            }
        }
        marks[i] = marked;
    }
    return marks;
}

richtext::TextRun initial_run(const Frag& f) {
    richtext::TextRun r = frag_run(f, std::string(trimmed(f.text)));
    r.tracking = f.char_spacing;
    return r;
}

document::ParagraphText initial_frame(const Frag& f) {
    document::ParagraphText frame;
    richtext::Paragraph para;
    para.style.leading = 1.0;
    para.runs.push_back(initial_run(f));
    frame.content.paragraphs.push_back(std::move(para));
    frame.frame.kind = document::FrameKind::Box{f.width + f.size};
    frame.frame.column_gap = 12;
    frame.xform = geom::Affine::translate(f.x, f.y - f.ascent);
    return frame;
}

}  // namespace

void order_frags(std::vector<Frag>& frags) {
    const std::size_t n = frags.size();
    if (n < 2) return;
    // The order is found over indices, and each fragment is moved once into its place: sorting
    // the fragments themselves would move their texts at every step.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return frags[a].y < frags[b].y; });
    // Rows as ranges of the order by y, each starting where the last one ends.
    std::vector<std::size_t> row_starts{0};
    for (std::size_t i = 1; i < n; ++i) {
        const Frag& next = frags[order[i]];
        const Frag& first = frags[order[row_starts.back()]];
        double least = std::min(next.size, first.size);
        if (std::isnan(least) || std::isnan(first.size)) least = next.size;
        const double tolerance = 0.5 * std::max(1.0, least);
        // Measured from the row's first baseline: columns whose baselines are offset by less
        // than the tolerance would otherwise chain into one row down the page, and sorting that
        // by x would tear every line apart.
        if (!(std::abs(next.y - first.y) <= tolerance)) row_starts.push_back(i);
    }
    row_starts.push_back(n);
    const std::size_t rows = row_starts.size() - 1;
    // A row of a few smaller fragments raised into the ascent of the row below (a superscript,
    // a note mark) or lowered into the descent of the row above (a subscript), each touching a
    // fragment there, is part of that row.
    const auto scripts_of = [&](std::size_t r, std::size_t b) {
        bool any = false;
        for (std::size_t i = row_starts[r]; i < row_starts[r + 1]; ++i) {
            const Frag& s = frags[order[i]];
            if (blank(s)) continue;
            bool touches = false;
            for (std::size_t j = row_starts[b]; j < row_starts[b + 1] && !touches; ++j) {
                const Frag& t = frags[order[j]];
                if (blank(t) || !is_script(s, t.y, t.size)) continue;
                const double end = t.x + t.width, s_end = s.x + s.width;
                touches = (s.x >= end - 0.2 * t.size && s.x <= end + 0.6 * t.size) ||
                          (s_end >= t.x - 0.6 * t.size && s_end <= t.x + 0.2 * t.size);
            }
            if (!touches) return false;
            any = true;
        }
        return any;
    };
    std::vector<bool> glued(rows, false);  // row r and row r + 1 are one row
    for (std::size_t r = 0; r < rows; ++r) {
        if (row_starts[r + 1] - row_starts[r] > 4) continue;
        if (r + 1 < rows && !glued[r] && scripts_of(r, r + 1))
            glued[r] = true;
        else if (r > 0 && !glued[r - 1] && scripts_of(r, r - 1))
            glued[r - 1] = true;
    }
    for (std::size_t r = 0; r < rows;) {
        std::size_t e = r;
        while (e + 1 < rows && glued[e]) ++e;
        const std::size_t start = row_starts[r], end = row_starts[e + 1];
        if (end - start > 1)
            std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                             order.begin() + static_cast<std::ptrdiff_t>(end),
                             [&](std::size_t a, std::size_t b) {
                                 // Fragments at one x (an accent over its letter, a string
                                 // overprinted) keep the order the content drew them in.
                                 if (frags[a].x < frags[b].x) return true;
                                 if (frags[b].x < frags[a].x) return false;
                                 return a < b;
                             });
        r = e + 1;
    }
    // Each cycle of the permutation is followed in place, so that no second list of the page's
    // fragments is taken.
    for (std::size_t i = 0; i < n; ++i) {
        if (order[i] == i) continue;
        Frag held = std::move(frags[i]);
        std::size_t j = i;
        for (;;) {
            const std::size_t k = order[j];
            order[j] = j;
            if (k == i) {
                frags[j] = std::move(held);
                break;
            }
            frags[j] = std::move(frags[k]);
            j = k;
        }
    }
}

std::vector<std::pair<double, double>> find_columns(std::span<const Frag> frags) {
    double lo = std::numeric_limits<double>::infinity(), hi = -std::numeric_limits<double>::infinity();
    for (const Frag& f : frags) {
        if (blank(f)) continue;
        lo = std::fmin(lo, f.x);
        hi = std::fmax(hi, f.x + f.width);
    }
    if (!std::isfinite(lo) || !(hi - lo >= 2)) return {};
    // Coverage of 2-point bins, kept as its changes: a far-flung fragment costs nothing.
    const std::int64_t n = numeric::saturating_cast<std::int64_t>(std::ceil((hi - lo) / 2));
    const std::int64_t last = n >= std::numeric_limits<std::int64_t>::max() - 2 ? n : n + 1;
    // The change of coverage at each bin where a fragment starts or ends, ascending.
    std::vector<std::pair<std::int64_t, std::int64_t>> delta;
    const auto each_span = [&](auto&& add) {
        for (const Frag& f : frags) {
            if (blank(f)) continue;
            const std::int64_t s =
                std::clamp<std::int64_t>(numeric::saturating_floor<std::int64_t>((f.x - lo) / 2), 0, last);
            const std::int64_t e = std::clamp<std::int64_t>(
                numeric::saturating_cast<std::int64_t>(std::ceil((f.x + f.width - lo) / 2)), 0, last);
            add(s, e);
        }
    };
    if (last <= static_cast<std::int64_t>(4 * frags.size() + 4096)) {
        // A page's width in bins: counted in place.
        const auto bins = static_cast<std::size_t>(last) + 1;
        std::vector<std::int64_t> change(bins, 0);
        std::vector<bool> touched(bins, false);
        each_span([&](std::int64_t s, std::int64_t e) {
            change[static_cast<std::size_t>(s)] += 1;
            change[static_cast<std::size_t>(e)] -= 1;
            touched[static_cast<std::size_t>(s)] = touched[static_cast<std::size_t>(e)] = true;
        });
        for (std::size_t b = 0; b < bins; ++b)
            if (touched[b]) delta.emplace_back(static_cast<std::int64_t>(b), change[b]);
    } else {
        each_span([&](std::int64_t s, std::int64_t e) {
            delta.emplace_back(s, 1);
            delta.emplace_back(e, -1);
        });
        std::ranges::sort(delta);
        std::size_t kept = 0;
        for (std::size_t i = 0; i < delta.size(); ++i) {
            if (kept > 0 && delta[kept - 1].first == delta[i].first)
                delta[kept - 1].second += delta[i].second;
            else
                delta[kept++] = delta[i];
        }
        delta.resize(kept);
    }
    // Pieces of constant coverage over the bins 0 … n.
    struct Piece {
        std::int64_t from, to;  // bins [from, to)
        std::int64_t cover;
    };
    std::vector<Piece> pieces;
    std::int64_t cover = 0, best = 0;
    for (std::size_t i = 0; i < delta.size(); ++i) {
        cover += delta[i].second;
        const std::int64_t to = i + 1 == delta.size() ? last : std::min(delta[i + 1].first, last);
        if (delta[i].first < to) {
            pieces.push_back({delta[i].first, to, cover});
            best = std::max(best, cover);
        }
    }
    if (best < 8) return {};
    const double dense = std::max(0.12 * static_cast<double>(best), 1.5);
    std::vector<std::pair<double, double>> columns;
    std::optional<std::pair<std::int64_t, std::int64_t>> run;  // first and last dense bin
    auto close = [&] {
        if (!run) return;
        const double a = lo + 2 * static_cast<double>(run->first), b = lo + 2 * static_cast<double>(run->second + 1);
        if (b - a >= 20) columns.emplace_back(a, b);
        run.reset();
    };
    for (const Piece& p : pieces) {
        if (static_cast<double>(p.cover) >= dense) {
            if (run && p.from - run->second - 1 >= 3) close();
            if (!run) run = std::pair{p.from, p.to - 1};
            run->second = p.to - 1;
        }
    }
    close();
    if (columns.size() < 2) columns.clear();
    return columns;
}

namespace {

// Blank strings drawn over visible text of their row: fixed-width reports pad one column with
// spaces and draw the next column over the padding, and such a space would part every glyph of
// the text it lies under. A blank fragment that covers more than half its width of a visible
// neighbour in its row is dropped. `frags` is in row order, each row by x.
void drop_blanks_under_text(std::vector<Frag>& frags) {
    const std::size_t n = frags.size();
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> before(n, none), after(n, none);
    for (std::size_t i = 0, last = none; i < n; ++i) {
        before[i] = last;
        if (!blank(frags[i])) last = i;
    }
    for (std::size_t i = n, next = none; i-- > 0;) {
        after[i] = next;
        if (!blank(frags[i])) next = i;
    }
    const auto covers = [&](const Frag& b, std::size_t k) {
        if (k == none) return false;
        const Frag& v = frags[k];
        if (!(std::abs(v.y - b.y) <= 0.5 * std::max(1.0, std::fmin(v.size, b.size)))) return false;
        const double overlap = std::fmin(b.x + b.width, v.x + v.width) - std::fmax(b.x, v.x);
        return overlap > 0.5 * b.width;
    };
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (blank(frags[i]) && frags[i].width > 0 && (covers(frags[i], before[i]) || covers(frags[i], after[i])))
            continue;
        if (kept != i) frags[kept] = std::move(frags[i]);
        ++kept;
    }
    frags.resize(kept);
}

// Text drawn again over itself (a coloured shadow, a faked bold, a line a producer draws once per
// layer) reads once: of fragments with the same text and size whose origins lie within a tenth of
// the size of each other, only the last drawn, the one on top, is kept. Without this the letters
// of each copy interleave ("gguueesstt"). `frags` is in row order, each row by x, fragments at one
// x in content order.
void drop_overprinted(std::vector<Frag>& frags) {
    const std::size_t n = frags.size();
    std::vector<bool> drop(n, false);
    for (std::size_t i = 1; i < n; ++i) {
        const Frag& f = frags[i];
        if (blank(f)) continue;
        const double near = 0.1 * f.size;
        // Copies lie just before it in the row; a few steps back are enough.
        for (std::size_t j = i, steps = 0; j-- > 0 && steps < 8; ++steps) {
            const Frag& g = frags[j];
            if (g.x < f.x - near && std::abs(g.y - f.y) <= near) break;
            if (drop[j] || g.text != f.text || std::abs(g.size - f.size) > near) continue;
            if (std::abs(g.x - f.x) <= near && std::abs(g.y - f.y) <= near && g.angle == f.angle) drop[j] = true;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (drop[i]) continue;
        if (kept != i) frags[kept] = std::move(frags[i]);
        ++kept;
    }
    frags.resize(kept);
}

// Ascending pairs. Keys of a page's positions fit 32 bits each: such pairs are sorted as one
// 64-bit number, high half first, which orders them the same.
void sort_key_pairs(std::vector<std::pair<std::int64_t, std::int64_t>>& keys) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    const bool narrow = std::ranges::all_of(keys, [](const auto& k) {
        return k.first >= lo && k.first <= hi && k.second >= lo && k.second <= hi;
    });
    if (!narrow) {
        std::ranges::sort(keys);
        return;
    }
    std::vector<std::int64_t> packed;
    packed.reserve(keys.size());
    for (const auto& [a, b] : keys) packed.push_back(a * (std::int64_t{1} << 32) + (b - lo));
    std::ranges::sort(packed);
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const std::int64_t low = packed[i] & 0xFFFFFFFF;
        keys[i] = {(packed[i] - low) / (std::int64_t{1} << 32), low + lo};
    }
}

}  // namespace

FragPlan plan_frags(std::vector<Frag> frags) {
    FragPlan plan;
    if (frags.empty()) return plan;
    order_frags(frags);
    drop_blanks_under_text(frags);
    drop_overprinted(frags);
    if (frags.size() >= 4) plan.stats.median_size = median_size(frags);
    // A bucket with no visible fragment has no median: no marks and no initials. Nor has one
    // without a short fragment twice the median size, as most pages are: their marks are not
    // looked for.
    const auto may_be_initial = [&](const Frag& f, double median) {
        if (!(f.size >= 2 * median)) return false;
        const std::size_t n = chars(trimmed(f.text));
        return n == 1 || n == 2;
    };
    if (plan.stats.median_size &&
        std::ranges::any_of(frags, [&](const Frag& f) { return may_be_initial(f, *plan.stats.median_size); })) {
        const double median = *plan.stats.median_size;
        const std::vector<bool> marks = big_letter_marks(frags, median);
        // The rest close up in place.
        std::size_t kept = 0;
        struct Previous {
            double x, y, width;
        };
        std::optional<Previous> previous;  // the last initial, while its frame is open
        for (std::size_t i = 0; i < frags.size(); ++i) {
            Frag& f = frags[i];
            const bool initial = may_be_initial(f, median) && marks[i];
            if (!initial) {
                if (kept != i) frags[kept] = std::move(f);
                ++kept;
                previous.reset();
                continue;
            }
            if (previous && std::abs(f.y - previous->y) < 0.4 * f.size &&
                f.x - (previous->x + previous->width) < 0.6 * f.size) {
                auto& frame = *plan.initials.back().get_if<document::ParagraphText>();
                frame.content.paragraphs.front().runs.push_back(initial_run(f));
                frame.frame.kind = document::FrameKind::Box{(f.x + f.width - frame.xform.e) + f.size};
                InitialBounds& b = plan.bounds.back();
                b.right = std::fmax(b.right, f.x + f.width);
                b.top = std::fmin(b.top, f.y - f.ascent);
                b.bottom = std::fmax(b.bottom, f.y - f.ascent + f.size);
            } else {
                plan.initials.emplace_back(initial_frame(f));
                plan.bounds.push_back({f.x + f.width, f.y - f.ascent, f.y - f.ascent + f.size});
            }
            previous = Previous{f.x, f.y, f.width};
        }
        frags.resize(kept);
    }
    // Aligned and repeated starts.
    std::vector<std::pair<std::int64_t, std::int64_t>> keys;  // (key of x, key of y)
    keys.reserve(frags.size());
    std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
    for (const Frag& f : frags) {
        keys.emplace_back(pos_key(f.x), pos_key(f.y));
        lo = std::min(lo, keys.back().first);
        hi = std::max(hi, keys.back().first);
    }
    if (!keys.empty() && narrow_range(lo, hi, keys.size())) {
        // A page's starts: counted in place, and the flags kept for line building.
        const std::size_t bins = static_cast<std::size_t>(static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo)) + 1;
        struct Bin {
            std::uint32_t count = 0;
            bool two_ys = false;
            std::int64_t first_y = 0;
        };
        std::vector<Bin> bin(bins);
        for (const auto& [x, y] : keys) {
            Bin& b = bin[static_cast<std::size_t>(static_cast<std::uint64_t>(x) - static_cast<std::uint64_t>(lo))];
            if (b.count++ == 0)
                b.first_y = y;
            else if (y != b.first_y)
                b.two_ys = true;
        }
        plan.stats.flags.assign(bins, 0);
        plan.stats.flags_from = lo;
        for (std::size_t i = 0; i < bins; ++i) {
            const auto key = static_cast<std::int64_t>(static_cast<std::uint64_t>(lo) + i);
            if (bin[i].count >= 4) {
                plan.stats.aligned.push_back(key);
                plan.stats.flags[i] |= 1;
            }
            if (bin[i].two_ys) {
                plan.stats.repeated.push_back(key);
                plan.stats.flags[i] |= 2;
            }
        }
    } else {
        sort_key_pairs(keys);
        for (std::size_t i = 0; i < keys.size();) {
            std::size_t j = i, ys = 0;
            for (; j < keys.size() && keys[j].first == keys[i].first; ++j)
                if (j == i || keys[j].second != keys[j - 1].second) ++ys;
            if (j - i >= 4) plan.stats.aligned.push_back(keys[i].first);
            if (ys >= 2) plan.stats.repeated.push_back(keys[i].first);
            i = j;
        }
    }
    plan.stats.columns = find_columns(frags);
    plan.frags = std::move(frags);
    return plan;
}

// ---- background samples through a grid -----------------------------------------------------

namespace {
constexpr std::size_t kGridSide = 64;
constexpr double kGridReach = 1e6;  // boxes are cut to this; points beyond are looked up directly

geom::Rect sample_box(const BgSampler::Sample& s) {
    return std::visit([](const auto& k) { return k.box; }, s);
}
}  // namespace

SampleGrid::SampleGrid(std::span<const BgSampler::Sample> samples) : samples_(samples) {
    if (samples.empty() || samples.size() > std::numeric_limits<std::uint32_t>::max()) return;
    double x0 = kGridReach, y0 = kGridReach, x1 = -kGridReach, y1 = -kGridReach;
    for (const auto& s : samples) {
        const geom::Rect b = sample_box(s);
        if (!(b.x0 < b.x1 && b.y0 < b.y1)) continue;
        x0 = std::min(x0, std::max(b.x0, -kGridReach));
        y0 = std::min(y0, std::max(b.y0, -kGridReach));
        x1 = std::max(x1, std::min(b.x1, kGridReach));
        y1 = std::max(y1, std::min(b.y1, kGridReach));
    }
    if (!(x0 < x1 && y0 < y1)) return;
    area_ = {x0, y0, x1, y1};
    clipped_ = x0 <= -kGridReach || y0 <= -kGridReach || x1 >= kGridReach || y1 >= kGridReach;
    cell_ = std::max({(x1 - x0) / kGridSide, (y1 - y0) / kGridSide, 1.0});
    cols_ = std::min<std::size_t>(kGridSide, numeric::saturating_cast<std::size_t>(std::ceil((x1 - x0) / cell_)) + 1);
    rows_ = std::min<std::size_t>(kGridSide, numeric::saturating_cast<std::size_t>(std::ceil((y1 - y0) / cell_)) + 1);
    const std::size_t cells = cols_ * rows_;
    auto cell_of = [&](double v, double origin, std::size_t count) {
        const auto c = numeric::saturating_floor<std::int64_t>((v - origin) / cell_);
        return static_cast<std::size_t>(std::clamp<std::int64_t>(c, 0, static_cast<std::int64_t>(count) - 1));
    };
    // The cells' lists one after another: counted, then filled in sample order.
    struct Span {
        std::uint32_t sample;
        std::size_t c0, c1, r0, r1;
    };
    std::vector<Span> spans;
    start_.assign(cells + 1, 0);
    for (std::uint32_t i = 0; i < samples.size(); ++i) {
        const geom::Rect b = sample_box(samples[i]);
        if (!(b.x0 < b.x1 && b.y0 < b.y1)) continue;  // covers no point
        const std::size_t c0 = cell_of(b.x0, x0, cols_), c1 = cell_of(b.x1, x0, cols_);
        const std::size_t r0 = cell_of(b.y0, y0, rows_), r1 = cell_of(b.y1, y0, rows_);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) > cells / 8) {
            wide_.push_back(i);
            continue;
        }
        spans.push_back({i, c0, c1, r0, r1});
        for (std::size_t r = r0; r <= r1; ++r)
            for (std::size_t c = c0; c <= c1; ++c) ++start_[r * cols_ + c + 1];
    }
    for (std::size_t k = 0; k < cells; ++k) start_[k + 1] += start_[k];
    listed_.resize(start_[cells]);
    std::vector<std::size_t> fill(start_.begin(), start_.end() - 1);
    for (const Span& sp : spans)
        for (std::size_t r = sp.r0; r <= sp.r1; ++r)
            for (std::size_t c = sp.c0; c <= sp.c1; ++c) listed_[fill[r * cols_ + c]++] = sp.sample;
}

std::optional<float> SampleGrid::lum(double x, double y) const {
    if (start_.empty()) return std::nullopt;
    if (!(area_.x0 <= x && x < area_.x1 && area_.y0 <= y && y < area_.y1)) {
        // Outside every box, unless one reached beyond what the grid covers.
        return clipped_ ? BgSampler::lum(samples_, x, y) : std::nullopt;
    }
    const auto c = std::min(cols_ - 1, static_cast<std::size_t>((x - area_.x0) / cell_));
    const auto r = std::min(rows_ - 1, static_cast<std::size_t>((y - area_.y0) / cell_));
    const std::span<const std::uint32_t> own(listed_.data() + start_[r * cols_ + c],
                                             start_[r * cols_ + c + 1] - start_[r * cols_ + c]);
    // Both lists ascend: merged, the samples are asked in list order.
    std::size_t i = 0, j = 0;
    while (i < own.size() || j < wide_.size()) {
        const bool from_own = j == wide_.size() || (i < own.size() && own[i] < wide_[j]);
        const std::uint32_t k = from_own ? own[i++] : wide_[j++];
        if (auto l = BgSampler::lum(samples_.subspan(k, 1), x, y)) return l;
    }
    return std::nullopt;
}

// ---- lines ----------------------------------------------------------------------------------

std::string TLine::text() const {
    std::string s;
    for (const auto& r : runs) s += r.text;
    return s;
}

namespace {

bool is_marker(std::string_view t) {
    static constexpr std::string_view marks[] = {"-", "*", "+", "o", "\u00B7", "\u2022", "\u2023",
                                                 "\u25E6", "\u25AA", "\u2013", "\u2014"};
    for (std::string_view m : marks)
        if (t == m) return true;
    std::size_t i = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == 0) return false;
    for (; i < t.size(); ++i)
        if (t[i] != '.' && t[i] != ')') return false;
    return true;
}

bool is_leader_text(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const auto d = utf8::decode(text, start);
        if (!is_white(d.cp)) break;
        start += d.len;
    }
    if (start >= text.size() || text[start] != '.') return false;
    int dots = 0, seen = 0;
    for (char32_t c : utf8::chars(text.substr(start))) {
        if (seen++ == 6) break;
        if (c == '.') ++dots;
    }
    return dots >= 2;
}

bool ends_blank(std::string_view s) { return !s.empty() && (s.back() == ' ' || s.back() == '\t'); }

// The combining mark of a spacing accent that some producers draw over the letter before it
// ("e" then "ˆ" for "ê"); empty for any other text.
std::string_view combining_accent(std::string_view t) {
    static constexpr std::pair<std::string_view, std::string_view> accents[] = {
        {"\u00B4", "\u0301"}, {"\u02C6", "\u0302"}, {"\u02DC", "\u0303"}, {"\u00AF", "\u0304"},
        {"\u02D8", "\u0306"}, {"\u02D9", "\u0307"}, {"\u00A8", "\u0308"}, {"\u02DA", "\u030A"},
        {"\u02DD", "\u030B"}, {"\u02C7", "\u030C"}, {"\u00B8", "\u0327"}, {"\u02DB", "\u0328"},
        {"`", "\u0300"}};
    for (const auto& [spacing, mark] : accents)
        if (t == spacing) return mark;
    return {};
}

// Line building over one page's fragments: the last line is the only one a fragment meets.
class LineBuilder {
public:
    LineBuilder(const PageStats& stats, const text::FontLibrary& library, std::span<const text::FontData> embedded,
                std::span<const BgSampler::Sample> samples)
        : stats_(stats), library_(library), embedded_(embedded), samples_(samples) {}

    FirstPass run(std::span<const Frag> frags) {
        find_edges(frags);
        find_wide_gaps(frags);
        for (const Frag& f : frags) {
            const Break b = lines_.empty() ? Break::Plain : breaks(lines_.back(), texts_.back(), f);
            if (b == Break::None)
                append(lines_.back(), texts_.back(), f);
            else if (start(f))
                apart_.push_back(b == Break::Apart);
        }
        return {std::move(lines_), std::move(apart_)};
    }

private:
    enum class Break { None, Plain, Apart };

    Break breaks(const TLine& line, const std::string& text, const Frag& f) {
        const auto [brk, apart] = decide(line, text, f);
        return !brk ? Break::None : apart ? Break::Apart : Break::Plain;
    }

    // Whether f starts a new line, and whether colour, background or a table's columns
    // parted it from the line (so that the second pass leaves them apart).
    std::pair<bool, bool> decide(const TLine& line, const std::string& text, const Frag& f) {
        double big = std::max(line.size, f.size);
        if (std::isnan(big)) big = line.size;
        double small = std::min(line.size, f.size);
        if (std::isnan(small)) small = line.size;
        const double m = std::max(small, 1.0);
        const double gap = f.x - line.end;
        // A smaller fragment raised into the line's ascent or lowered into its descent belongs
        // to it (a superscript, a subscript).
        const bool script = is_script(f, line.y, line.size);
        if ((std::abs(f.y - line.y) >= 0.5 * big && !script) || gap < -m) return {true, false};
        const double ratio = big / m;
        const std::string_view word = trimmed(f.text);
        const bool digits = !word.empty() && word.size() <= 4 &&
                            std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; });
        const std::int64_t kx = pos_key(f.x), kl = pos_key(line.left);
        const bool aligned = stats_.is_aligned(kx);
        const bool narrow = stats_.is_aligned(kl) && line.right - line.left < 2 * m;
        const bool realign = aligned && stats_.is_aligned(kl) && kl != kx;
        bool same_column = true;
        if (!stats_.columns.empty()) {
            const auto a = stats_.column_of(line.left), b = stats_.column_of(f.x);
            same_column = !a || !b || *b <= *a;
        }
        bool bg_split = false, colour = false;
        if (gap >= m) {
            const double ys = f.y - 0.35 * m;
            const SampleGrid& grid = this->grid();
            const auto l1 = grid.lum(line.end - 0.2 * m, ys), l2 = grid.lum(f.x + 0.2 * m, ys);
            if (l1 && l2 && std::abs(*l1 - *l2) < 0.15f) {
                for (int k = 1; k <= 11 && !bg_split; ++k) {
                    const auto l = grid.lum(line.end + gap * k / 12, ys);
                    bg_split = l && std::abs(*l - *l1) > 0.22f && std::abs(*l - *l2) > 0.22f;
                }
            }
            colour = !line.runs.empty() && color_distance(line.runs.back().color, f.color) >= 151;
        }
        // A smaller fragment touching the line's last glyph (a subscript, an index) is part of
        // its word, wherever it starts: only a visible gap parts table cells.
        const bool table_split =
            kx != kl &&
            repeated_near(stats_, kl) && ratio > 1.05 &&
            ((gap >= 0.1 * m && aligned) || gap >= 2 * m);
        const bool hard = colour || table_split || bg_split;
        // Two word spaces and more before an x where lines start, or after one where they end,
        // is the gap between columns, also where a figure across the page hides the columns
        // from the page statistics.
        const bool gutter = ((aligned || is_edge(pos_key(line.end))) && gap >= 2 * m && !narrow) ||
                            (gap >= kWideGap * m && stacked_gap(f));
        bool brk;
        if (gap >= 7 * m)
            brk = true;
        else if (is_leader_text(text))
            brk = hard || !same_column;
        else if (gap >= 1.2 * m && (ratio > 1.2 || digits))
            brk = true;
        else if (gap >= 3 * m)
            brk = aligned || narrow || hard || realign || gutter || !same_column;
        else if (gap < 0.6 * m)
            // Closer than two word spaces is no gap between columns: a title or a running head
            // across them stays one line.
            brk = hard;
        else
            brk = hard || realign || narrow || gutter || (aligned && digits) || !same_column;
        return {brk, brk && (hard || gutter)};
    }

    // Where four or more fragments end: the right edge of a justified column.
    void find_edges(std::span<const Frag> frags) {
        std::vector<std::int64_t> ends;
        ends.reserve(frags.size());
        std::int64_t lo = std::numeric_limits<std::int64_t>::max(), hi = std::numeric_limits<std::int64_t>::min();
        for (const Frag& f : frags)
            if (!trimmed(f.text).empty()) {
                ends.push_back(pos_key(f.x + f.width));
                lo = std::min(lo, ends.back());
                hi = std::max(hi, ends.back());
            }
        if (ends.empty()) return;
        if (narrow_range(lo, hi, ends.size())) {
            const std::size_t bins = static_cast<std::size_t>(static_cast<std::uint64_t>(hi) - static_cast<std::uint64_t>(lo)) + 1;
            std::vector<std::uint32_t> count(bins, 0);
            for (const std::int64_t k : ends) ++count[static_cast<std::size_t>(static_cast<std::uint64_t>(k) - static_cast<std::uint64_t>(lo))];
            edge_flags_.assign(bins, 0);
            for (std::size_t i = 0; i < bins; ++i) edge_flags_[i] = count[i] >= 4 ? 1 : 0;
            edges_from_ = lo;
            return;
        }
        std::ranges::sort(ends);
        for (std::size_t i = 0; i < ends.size();) {
            std::size_t j = i;
            while (j < ends.size() && ends[j] == ends[i]) ++j;
            if (j - i >= 4) edges_.push_back(ends[i]);
            i = j;
        }
    }

    // A gap of an em and a half or more between two stretches of text some ems long, where
    // another line also has such a gap before the same x, is a gutter: a page with a few lines
    // in each column (a figure's page, a short paragraph beside another) has no aligned starts
    // or edges to show it. Short stretches (table cells, line numbers) are left to the rules above.
    static constexpr double kWideGap = 1.5, kLongStretch = 8;
    struct WideGap {
        std::int64_t start;  // key of the x after the gap
        double y;
        double size;                   // the smaller of the fragments' sizes either side
        double before = 0, after = 0;  // widths of the stretches of text either side, in points
        bool stacked = false;          // another line has such a gap before the same x
    };

    void find_wide_gaps(std::span<const Frag> frags) {
        wide_gaps_.clear();
        if (frags.empty()) return;
        double from = frags[0].x, end = frags[0].x + frags[0].width;  // the current stretch
        std::size_t row_first = 0;  // the row's first gap in `wide_gaps_`
        const auto close_row = [&] {
            if (wide_gaps_.size() > row_first) wide_gaps_.back().after = end - from;
            row_first = wide_gaps_.size();
        };
        for (std::size_t i = 1; i < frags.size(); ++i) {
            const Frag &a = frags[i - 1], &b = frags[i];
            const double m = std::max(std::fmin(a.size, b.size), 1.0);
            if (!(std::abs(b.y - a.y) < 0.5 * m)) {
                close_row();
                from = b.x;
            } else if (b.x - end >= kWideGap * m && std::isfinite(b.y) && !trimmed(b.text).empty()) {
                if (wide_gaps_.size() > row_first) wide_gaps_.back().after = end - from;
                wide_gaps_.push_back({pos_key(b.x), b.y, m, end - from, 0});
                from = b.x;
            }
            end = b.x + b.width;
        }
        close_row();
        std::erase_if(wide_gaps_, [](const WideGap& g) {
            return !(g.before >= kLongStretch * g.size && g.after >= kLongStretch * g.size);
        });
        std::ranges::sort(wide_gaps_, [](const WideGap& a, const WideGap& b) {
            return a.start != b.start ? a.start < b.start : a.y < b.y;
        });
        // The lowest and highest line with such a gap at each start, with those at the starts
        // beside it; a gap is stacked when one of them stands on another line. Found start by
        // start, so that a table of many rows costs no more than its rows.
        struct Group {
            std::size_t first, end;
            double lo, hi;
        };
        std::vector<Group> groups;
        for (std::size_t i = 0, j = 0; i < wide_gaps_.size(); i = j) {
            for (j = i; j < wide_gaps_.size() && wide_gaps_[j].start == wide_gaps_[i].start; ++j) {}
            groups.push_back({i, j, wide_gaps_[i].y, wide_gaps_[j - 1].y});
        }
        for (std::size_t k = 0; k < groups.size(); ++k) {
            double lo = groups[k].lo, hi = groups[k].hi;
            const std::int64_t at = wide_gaps_[groups[k].first].start;
            for (const std::size_t n : {k - 1, k + 1})  // k - 1 wraps past the end for the first
                if (n < groups.size() && within(wide_gaps_[groups[n].first].start, at, 1)) {
                    lo = std::fmin(lo, groups[n].lo);
                    hi = std::fmax(hi, groups[n].hi);
                }
            for (std::size_t i = groups[k].first; i < groups[k].end; ++i) {
                WideGap& g = wide_gaps_[i];
                g.stacked = g.y - lo >= 0.5 * g.size || hi - g.y >= 0.5 * g.size;
            }
        }
    }

    // Keys span the whole 64-bit range: their distance is taken unsigned.
    static bool within(std::int64_t a, std::int64_t b, std::uint64_t d) {
        const auto ua = static_cast<std::uint64_t>(a), ub = static_cast<std::uint64_t>(b);
        return (a < b ? ub - ua : ua - ub) <= d;
    }

    // Whether the gap before f is one of those parting columns.
    bool stacked_gap(const Frag& f) const {
        const std::int64_t kx = pos_key(f.x);
        const auto it = std::ranges::lower_bound(wide_gaps_, std::pair{kx, f.y - 0.5 * std::max(f.size, 1.0)}, {},
                                                 [](const WideGap& g) { return std::pair{g.start, g.y}; });
        return it != wide_gaps_.end() && it->start == kx && std::abs(it->y - f.y) < 0.5 * std::max(f.size, 1.0) &&
               it->stacked;
    }

    bool is_edge(std::int64_t key) const {
        return edge_flags_.empty() ? std::ranges::binary_search(edges_, key) : flag_at(edge_flags_, edges_from_, key, 1);
    }

    bool start(const Frag& f) {
        if (trimmed(f.text).empty()) return false;  // blank text never opens a line
        TLine line;
        line.y = f.y;
        line.left = f.x;
        line.right = f.x + f.width;
        line.size = f.size;
        line.ascent = f.ascent;
        line.descent = f.height - f.ascent;
        line.height = f.height;
        line.end = f.x;
        lines_.push_back(std::move(line));
        texts_.emplace_back();
        append(lines_.back(), texts_.back(), f, true);
        return true;
    }

    double space_advance(const Frag& f) {
        const auto key = std::pair{f.embed_index, f.lib_font};
        for (const auto& [k, v] : spaces_)
            if (k == key) return *v;
        std::optional<double> adv;
        if (auto font = face_of(library_, embedded_, f.embed_index, f.lib_font))
            adv = static_cast<double>(text::layout(*font, " ", 100.0f).advance);
        spaces_.emplace_back(key, adv);
        return adv ? *adv : std::numeric_limits<double>::quiet_NaN();
    }

    // How far a smaller fragment raised or lowered within the line (a superscript, an index)
    // stands off its baseline, up positive; 0 for the line's own text.
    static double shift_of(const TLine& line, const Frag& f) {
        if (!(f.size < 0.9 * line.size)) return 0;
        const double d = line.y - f.y;
        return std::abs(d) > 0.1 * f.size ? d : 0;
    }

    void append(TLine& line, std::string& text, const Frag& f, bool first = false) {
        // Raised smaller text that opened the line (a note mark before its text) moves onto the
        // baseline of the first fragment of the line's own size.
        if (!first && !line.runs.empty() && f.size >= 1.2 * line.size && std::abs(f.y - line.y) > 0.1 * line.size) {
            for (auto& r : line.runs) {
                // Runs off the baseline are drawn at the script share of their size: a run
                // raised now states the size it was drawn at, over that share.
                const bool script = r.baseline_shift != 0;
                r.baseline_shift += f.y - line.y;
                if (script != (r.baseline_shift != 0))
                    r.size = script ? r.size * richtext::kScriptScale : r.size / richtext::kScriptScale;
            }
            line.y = f.y;
        }
        line.left = std::fmin(line.left, f.x);
        line.right = std::fmax(line.right, f.x + f.width);
        line.size = nan_max(line.size, f.size);
        line.ascent = nan_max(line.ascent, f.ascent);
        line.descent = nan_max(line.descent, f.height - f.ascent);
        line.height = line.ascent + line.descent;
        const double gap = first ? 0.0 : f.x - line.end;
        // An accent drawn over the line's last letter (not merely touching it) joins that letter
        // as its combining mark, in the letter's run, so that the word stays whole and its letter
        // shows the accent.
        if (const std::string_view mark = combining_accent(trimmed(f.text));
            !mark.empty() && !line.runs.empty() && gap < -0.1 * f.size && !ends_blank(text)) {
            line.runs.back().text += mark;
            text += mark;
            return;
        }
        const double t = std::max(0.3 * f.size, 1.0);
        const double sp = f.space_width > 0 ? std::max(0.5 * f.space_width, 0.12 * f.size) : 0.25 * f.size;
        std::string sep;
        if (!line.runs.empty() && gap >= 2 * t && !line.tab) {
            const std::string_view head = trimmed(text);
            const std::size_t n = chars(head);
            if (n >= 1 && n <= 4 && is_marker(head)) {
                line.tab = f.x;
                sep = "\t";
            }
        }
        if (sep.empty() && !line.runs.empty() && !ends_blank(text) && gap > sp && !f.text.starts_with(' '))
            sep = " ";
        richtext::TextRun* last = line.runs.empty() ? nullptr : &line.runs.back();
        richtext::TextRun probe = frag_run(f, {});
        probe.tracking = f.char_spacing;
        probe.baseline_shift = shift_of(line, f);
        // A script is drawn at a share of the size its run states.
        if (probe.baseline_shift != 0) probe.size /= richtext::kScriptScale;
        if (last && same_style(*last, probe)) {
            merge_run(*last, sep + f.text, f.char_spacing);
        } else {
            if (sep == " ") {
                const double adv = space_advance(f);
                if (!std::isnan(adv)) {
                    richtext::TextRun space = frag_run(f, " ");
                    space.bold = space.italic = false;
                    space.tracking = gap / f.scale_x - adv * f.size / 100;
                    line.runs.push_back(std::move(space));
                    sep.clear();
                }
            }
            probe.text = sep + f.text;
            line.runs.push_back(std::move(probe));
        }
        text += sep;
        text += f.text;
        line.end = f.x + f.width;
    }

    const PageStats& stats_;
    const text::FontLibrary& library_;
    std::span<const text::FontData> embedded_;
    // Made at the first gap it is asked about: many pages have none.
    const SampleGrid& grid() {
        if (!grid_) grid_.emplace(samples_);
        return *grid_;
    }

    std::span<const BgSampler::Sample> samples_;
    std::optional<SampleGrid> grid_;
    std::vector<TLine> lines_;
    std::vector<bool> apart_;
    // Keys of x where four or more fragments end: flags from `edges_from_` on a page, else the
    // sorted keys.
    std::vector<std::uint8_t> edge_flags_;
    std::int64_t edges_from_ = 0;
    std::vector<std::int64_t> edges_;
    std::vector<WideGap> wide_gaps_;  // by start
    std::vector<std::string> texts_;  // each line's text, kept as it grows
    std::vector<std::pair<std::pair<std::optional<std::uint32_t>, std::size_t>, std::optional<double>>> spaces_;
};

}  // namespace

FirstPass join_fragments(std::span<const Frag> frags, const PageStats& stats, const text::FontLibrary& library,
                         std::span<const text::FontData> embedded, std::span<const BgSampler::Sample> samples) {
    return LineBuilder(stats, library, embedded, samples).run(frags);
}

std::vector<TLine> merge_lines(FirstPass first, const PageStats& stats) {
    std::vector<TLine>& lines = first.lines;
    std::vector<TLine> kept;
    kept.reserve(lines.size());
    std::string kept_text;  // the last kept line's text
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TLine& line = lines[i];
        std::string text = line.text();
        if (kept.empty()) {
            kept.push_back(std::move(line));
            kept_text = std::move(text);
            continue;
        }
        TLine& p = kept.back();
        const double big = std::max(p.size, line.size);
        const double dx = line.left - p.end, dy = line.y - p.y;
        bool own = dx >= 2.5 * big || dx <= -0.5 * big || std::abs(dy) >= 0.3 * big || line.runs.empty() ||
                   is_leader_text(kept_text) || (i < first.apart.size() && first.apart[i]);
        if (!own) {
            const auto a = stats.column_of(p.left), b = stats.column_of(line.left);
            own = a && b && *a != *b;
        }
        if (!own) {
            const std::string_view t = trimmed(text);
            const std::size_t n = chars(t);
            own = n >= 1 && n <= 4 && std::ranges::all_of(t, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
        }
        if (own) {
            kept.push_back(std::move(line));
            kept_text = std::move(text);
            continue;
        }
        if (dx > 0.25 * big && !ends_blank(kept_text) && !line.runs.front().text.starts_with(' ') && !p.runs.empty()) {
            p.runs.back().text += ' ';
            kept_text += ' ';
        }
        p.runs.insert(p.runs.end(), std::make_move_iterator(line.runs.begin()), std::make_move_iterator(line.runs.end()));
        kept_text += text;
        p.end = line.end;
        p.right = std::fmax(p.right, line.right);
        p.size = nan_max(p.size, line.size);
        p.ascent = nan_max(p.ascent, line.ascent);
        p.descent = nan_max(p.descent, line.descent);
        p.height = p.ascent + p.descent;
    }
    return kept;
}

namespace {

bool leader_char(char32_t c) {
    switch (c) {
        case ' ': case '-': case '.': case '_': case 0xB7: case 0x2013: case 0x2014: case 0x2022: case 0x2027:
        case 0x2219:
            return true;
        default:
            return false;
    }
}

// The longest run of one leader character (spaces between allowed) seen four times or more
// becomes a tab and one of it.
void fold_leader(richtext::TextRun& run) {
    // Four of one leader character need four bytes that are a space, '-', '.', '_' or part of a
    // character beyond ASCII: most runs of a page have fewer and are not decoded.
    std::size_t possible = 0;
    for (const char ch : run.text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == ' ' || b == '-' || b == '.' || b == '_' || b >= 0x80) ++possible;
    }
    if (possible < 4) return;
    const std::u32string s = utf8::to_u32(run.text);
    std::size_t best_from = 0, best_len = 0;
    char32_t best_c = 0;
    for (std::size_t i = 0; i < s.size();) {
        const char32_t c = s[i];
        if (!leader_char(c)) {
            ++i;
            continue;
        }
        std::size_t j = i, count = 0;
        while (j < s.size() && (s[j] == c || s[j] == ' ')) {
            if (s[j] == c) ++count;
            ++j;
        }
        if (c != ' ')
            while (j > i && s[j - 1] == ' ') --j;
        if (count >= 4 && j - i > best_len) {
            best_from = i;
            best_len = j - i;
            best_c = c;
        }
        i = std::max(i + 1, j);
    }
    if (best_len == 0) return;
    run.text = fmt::format("{}\t{}{}", utf8::from_u32(s.substr(0, best_from)), utf8::encode(best_c),
                           utf8::from_u32(s.substr(best_from + best_len)));
}

void fold_leaders(std::vector<TLine>& lines) {
    for (TLine& line : lines) {
        bool words = false;
        for (const auto& r : line.runs) {
            for (char32_t c : utf8::chars(r.text))
                if (is_alpha(c) || is_numeric(c)) {
                    words = true;
                    break;
                }
            if (words) break;
        }
        if (!words) continue;
        for (auto& r : line.runs) fold_leader(r);
    }
}

// A number set larger than the words after it takes no room of its own in the line.
void shrink_leading_numbers(std::vector<TLine>& lines, const text::FontLibrary& library,
                            std::span<const text::FontData> embedded) {
    for (TLine& line : lines) {
        if (line.runs.size() < 2) continue;
        const std::string_view head = trimmed(line.runs.front().text);
        const std::size_t n = chars(head);
        if (n < 1 || n > 4 || !std::ranges::all_of(head, [](char c) {
                return (c >= '0' && c <= '9') || c == '(' || c == ')' || c == '.';
            }))
            continue;
        double x = 0;
        for (std::size_t i = 1; i < line.runs.size(); ++i) x = std::fmax(x, line.runs[i].size);
        if (!(x > 0 && 1.2 * x < line.runs.front().size)) continue;
        line.runs.front().no_line_height = true;
        double ascent = 0, descent = 0;
        for (std::size_t i = 1; i < line.runs.size(); ++i) {
            const auto& r = line.runs[i];
            const auto font = face_of(library, embedded, r.embedded, r.font);
            if (!font) continue;
            const auto hg = text::layout(*font, "Hg", numeric::to_f32(r.size));
            ascent = std::fmax(ascent, hg.ascent);
            descent = std::fmax(descent, hg.descent);
        }
        line.ascent = ascent;
        line.descent = descent;
        if (ascent + descent > 0) line.height = ascent + descent;
    }
}

}  // namespace

std::string lines_dump(std::span<const TLine> lines, std::string_view filter) {
    std::string out;
    for (const TLine& line : lines) {
        const std::string text = line.text();
        if (!filter.empty() && text.find(filter) == std::string::npos) continue;
        std::array<std::uint8_t, 4> c{0, 0, 0, 0};
        if (!line.runs.empty()) c = line.runs.front().color.to_srgba_unmultiplied();
        out += fmt::format("LINE y={:.0f} left={:.0f} right={:.0f} size={:.1f} rgba=[{}, {}, {}] runs={} {}\n", line.y,
                           line.left, line.right, line.size, c[0], c[1], c[2], line.runs.size(),
                           debug_quoted(utf8::substr(text, 0, 55)));
    }
    return out;
}

namespace {

bool is_rtl(char32_t c) noexcept {
    const auto d = u_charDirection(static_cast<UChar32>(c));
    return d == U_RIGHT_TO_LEFT || d == U_RIGHT_TO_LEFT_ARABIC;
}

// Written left to right inside right-to-left text: Latin letters and numbers.
bool is_ltr(char32_t c) noexcept {
    const auto d = u_charDirection(static_cast<UChar32>(c));
    return d == U_LEFT_TO_RIGHT || d == U_EUROPEAN_NUMBER || d == U_ARABIC_NUMBER;
}

// Whether any run holds a right-to-left letter; ASCII bytes, most of any page, are passed over
// without decoding.
bool has_rtl(const TLine& line) {
    for (const richtext::TextRun& run : line.runs) {
        const std::string& t = run.text;
        for (std::size_t i = 0; i < t.size();) {
            if (static_cast<unsigned char>(t[i]) < 0x80) {
                ++i;
                continue;
            }
            const utf8::Decoded d = utf8::decode(t, i);
            if (is_rtl(d.cp)) return true;
            i += d.len;
        }
    }
    return false;
}

void visual_to_logical(TLine& line) {
    if (!has_rtl(line)) return;
    // A page draws right-to-left text as it shows it, its last letter leftmost; the line's text
    // is read in the order its fragments stand, so such a line is turned to reading order: all
    // of it reversed, then each stretch written left to right (a number, a Latin word) put back,
    // and brackets left reversed mirrored. A letter keeps the marks drawn after it.
    struct Cluster {
        std::size_t run, begin, end;  // bytes [begin, end) of runs[run].text
    };
    std::vector<Cluster> clusters;
    for (std::size_t r = 0; r < line.runs.size(); ++r) {
        const std::string& t = line.runs[r].text;
        for (std::size_t i = 0; i < t.size();) {
            const utf8::Decoded d = utf8::decode(t, i);
            const bool mark = u_getIntPropertyValue(static_cast<UChar32>(d.cp), UCHAR_GENERAL_CATEGORY) ==
                              U_NON_SPACING_MARK;
            if (mark && !clusters.empty() && clusters.back().run == r && clusters.back().end == i)
                clusters.back().end = i + d.len;
            else
                clusters.push_back({r, i, i + d.len});
            i += d.len;
        }
    }
    std::ranges::reverse(clusters);
    const auto first_cp = [&](const Cluster& c) { return utf8::decode(line.runs[c.run].text, c.begin).cp; };
    std::vector<bool> kept(clusters.size(), false);
    for (std::size_t i = 0; i < clusters.size();) {
        if (!is_ltr(first_cp(clusters[i]))) {
            ++i;
            continue;
        }
        // The stretch runs to its last left-to-right character before right-to-left text.
        std::size_t end = i + 1;
        for (std::size_t j = i + 1; j < clusters.size() && !is_rtl(first_cp(clusters[j])); ++j)
            if (is_ltr(first_cp(clusters[j]))) end = j + 1;
        std::reverse(clusters.begin() + std::ptrdiff_t(i), clusters.begin() + std::ptrdiff_t(end));
        std::fill(kept.begin() + std::ptrdiff_t(i), kept.begin() + std::ptrdiff_t(end), true);
        i = end;
    }
    std::vector<richtext::TextRun> runs;
    for (std::size_t k = 0; k < clusters.size(); ++k) {
        const Cluster& c = clusters[k];
        if (runs.empty() || c.run != (k > 0 ? clusters[k - 1].run : line.runs.size())) {
            runs.push_back(line.runs[c.run]);
            runs.back().text.clear();
        }
        const std::string_view piece = std::string_view(line.runs[c.run].text).substr(c.begin, c.end - c.begin);
        const utf8::Decoded d = utf8::decode(piece, 0);
        if (!kept[k] && d.len == piece.size() && u_isMirrored(static_cast<UChar32>(d.cp)))
            utf8::append(runs.back().text, static_cast<char32_t>(u_charMirror(static_cast<UChar32>(d.cp))));
        else
            runs.back().text += piece;
    }
    line.runs = std::move(runs);
}

}  // namespace

std::vector<TLine> build_lines(std::span<const Frag> frags, const PageStats& stats, const text::FontLibrary& library,
                               std::span<const text::FontData> embedded, std::span<const BgSampler::Sample> samples) {
    std::vector<TLine> lines = merge_lines(join_fragments(frags, stats, library, embedded, samples), stats);
    for (TLine& line : lines) visual_to_logical(line);
    if (const char* filter = std::getenv("GW_DEBUG_LINES")) {
        const std::string dump = lines_dump(lines, utf8::repair(filter));
        std::fputs(dump.c_str(), stderr);
    }
    fold_leaders(lines);
    shrink_leading_numbers(lines, library, embedded);
    return lines;
}

}  // namespace pdf_import
