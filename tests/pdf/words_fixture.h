// The words a reader sees on imported pages, to compare an import with its source: runs of
// letters and digits, NFKC case-folded, page by page, the page's plain text frames, tables and
// figures in the body's reading order and every other text after them in object order, and the
// master's text with the page number filled in, above or below the page's text where the master
// draws it.
#pragma once

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flow/page_fields.h"
#include "model/document.h"
#include "model/document_object.h"
#include "model/document_table.h"
#include "pdf/pdf_import.h"

namespace words_fixture {

using Words = std::vector<std::string>;

inline void append_words(std::string_view utf8, Words& out) {
    // A line-end hyphen the import rejoined keeps its hyphen with a zero-width space after it:
    // the reader sees one word there.
    std::string joined;
    for (std::size_t i = 0; i < utf8.size();) {
        bool mark = false;
        for (std::string_view hyphen : {std::string_view("-\u200B"), std::string_view("\u2010\u200B")})
            if (utf8.substr(i).starts_with(hyphen)) {
                i += hyphen.size();
                mark = true;
                break;
            }
        if (!mark) joined += utf8[i++];
    }
    utf8 = joined;
    UErrorCode err = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(err);
    if (U_FAILURE(err)) return;
    const icu::UnicodeString folded =
        fold->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size()))), err);
    if (U_FAILURE(err)) return;
    icu::UnicodeString word;
    const auto flush = [&] {
        if (word.isEmpty()) return;
        std::string s;
        word.toUTF8String(s);
        out.push_back(std::move(s));
        word.remove();
    };
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        if (u_isalnum(c)) word.append(c);
        else flush();
        i += U16_LENGTH(c);
    }
    flush();
}

inline void rich_words(const richtext::RichText& rt, Words& out) {
    for (const auto& p : rt.paragraphs) {
        // Runs of one paragraph join: a word may be split over runs of two faces.
        std::string text;
        for (const auto& r : p.runs) text += r.text;
        append_words(text, out);
    }
}

inline void object_words(const document::Object& o, Words& out) {
    if (const auto* f = o.get_if<document::ParagraphText>()) rich_words(f->content, out);
    else if (const auto* t = o.get_if<document::TextObject>()) rich_words(t->content, out);
    else if (const auto* t = o.get_if<document::TableObject>()) {
        for (const auto& row : t->cells)
            for (const auto& cell : row) rich_words(cell.content, out);
    } else if (const auto* g = o.get_if<document::Group>()) {
        for (const auto& c : g->children) object_words(c, out);
    }
}

// The page's plain frames, tables and groups (a figure's text) in the body's reading order: a
// table or group reads as a frame standing at its top left corner would.
inline std::vector<std::size_t> reading_order(const document::Document& page) {
    document::Document stand_in;
    stand_in.objects.reserve(page.objects.size());
    for (const auto& o : page.objects) {
        if (o.get_if<document::ParagraphText>()) {
            stand_in.objects.push_back(o);
        } else if (o.get_if<document::TableObject>() || o.get_if<document::Group>()) {
            const geom::Rect b = o.bbox();
            document::ParagraphText f;
            f.xform = geom::Affine::translate(b.x0, b.y0);
            stand_in.objects.emplace_back(std::move(f));
        } else {
            stand_in.objects.emplace_back(document::VectorPath{});
        }
    }
    return pdf_import::body_reading_order(stand_in);
}

// A page's own words: its frames, tables and figures in reading order, then every other object's.
inline Words page_words(const document::Document& page) {
    Words out;
    const std::vector<std::size_t> order = reading_order(page);
    for (std::size_t i : order) object_words(page.objects[i], out);
    const std::set<std::size_t> taken(order.begin(), order.end());
    for (std::size_t i = 0; i < page.objects.size(); ++i)
        if (!taken.contains(i)) object_words(page.objects[i], out);
    return out;
}

// The top of the page's own text: the highest edge of its text frames, tables and groups.
inline double text_top(const document::Document& page) {
    double top = std::numeric_limits<double>::infinity();
    for (const auto& o : page.objects) {
        Words w;
        object_words(o, w);
        if (!w.empty()) top = std::min(top, o.bbox().y0);
    }
    return top;
}

// The page's words with the words of the master it shows, fields filled for that page, where the
// master draws them: a running head above the page's text reads before it, a foot after it.
inline Words shown_words(const std::vector<document::Document>& pages, std::size_t index,
                         std::span<const std::pair<std::string, document::Master>> masters, bool two_sided) {
    const Words own = page_words(pages[index]);
    const auto name = [&](std::size_t i) -> const std::optional<std::string>& { return pages[i].master; };
    const document::Document* m = document::master_for_page(index, name, masters, two_sided, false);
    if (!m) return own;
    document::Document filled = *m;
    for (auto& o : filled.objects)
        if (auto* f = o.get_if<document::ParagraphText>())
            document::sub_rt(f->content.paragraphs, std::to_string(index + 1), std::to_string(pages.size()));
    const double top = text_top(pages[index]);
    Words above, below;
    std::vector<std::size_t> order = reading_order(filled);
    const std::set<std::size_t> taken(order.begin(), order.end());
    for (std::size_t i = 0; i < filled.objects.size(); ++i)
        if (!taken.contains(i)) order.push_back(i);
    for (std::size_t i : order) {
        const geom::Rect b = filled.objects[i].bbox();
        object_words(filled.objects[i], (b.y0 + b.y1) / 2 < top ? above : below);
    }
    above.insert(above.end(), own.begin(), own.end());
    above.insert(above.end(), below.begin(), below.end());
    return above;
}

struct Match {
    std::size_t common = 0;  // words in both, counted with their multiplicity
    std::size_t ours = 0, theirs = 0;
};

inline Match bag_match(const Words& ours, const Words& theirs) {
    std::map<std::string_view, long> count;
    for (const auto& w : theirs) ++count[w];
    Match m{0, ours.size(), theirs.size()};
    for (const auto& w : ours)
        if (auto it = count.find(w); it != count.end() && it->second > 0) {
            --it->second;
            ++m.common;
        }
    return m;
}

inline double f1(const Match& m) {
    if (m.ours + m.theirs == 0) return 1.0;
    return 2.0 * double(m.common) / double(m.ours + m.theirs);
}

// Length of the longest common subsequence, in O(n·m / 64)-word rows of bits.
inline std::size_t lcs(const Words& a, const Words& b) {
    if (a.empty() || b.empty()) return 0;
    std::map<std::string_view, std::vector<std::uint64_t>> where;
    const std::size_t blocks = (b.size() + 63) / 64;
    for (std::size_t j = 0; j < b.size(); ++j) {
        auto& v = where[b[j]];
        if (v.empty()) v.assign(blocks, 0);
        v[j / 64] |= std::uint64_t{1} << (j % 64);
    }
    std::vector<std::uint64_t> row(blocks, 0);
    const std::vector<std::uint64_t> none(blocks, 0);
    for (const auto& w : a) {
        auto it = where.find(w);
        const std::vector<std::uint64_t>& m = it == where.end() ? none : it->second;
        // Allison–Dix / Hyyrö bit-parallel step: row' = x & ((x - ((row << 1) | 1)) ^ x), x = m | row.
        std::uint64_t carry_shift = 1, borrow = 0;
        for (std::size_t k = 0; k < blocks; ++k) {
            const std::uint64_t x = m[k] | row[k];
            const std::uint64_t shifted = (row[k] << 1) | carry_shift;
            carry_shift = row[k] >> 63;
            const std::uint64_t sub = x - shifted - borrow;
            borrow = (x < shifted) || (x - shifted < borrow) ? 1 : 0;
            row[k] = x & (sub ^ x);
        }
    }
    std::size_t n = 0;
    for (std::uint64_t v : row) n += std::size_t(__builtin_popcountll(v));
    return n;
}

}  // namespace words_fixture
