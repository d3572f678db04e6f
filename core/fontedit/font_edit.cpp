/*
 * Loads a font into outlines, advances and kerning keyed by character, and turns such an edited
 * font back into TrueType bytes. Loading maps characters to glyphs through HarfBuzz, fetches their
 * outlines, and translates the kerning from glyph ids to character pairs. Building goes the other
 * way: cubics become quadratics, the characters are numbered afresh, and font_build writes the
 * tables and then the kerning. Since the source's glyph ids are not kept in between, the numbering
 * in the build step must match the one font_build uses.
 */
#include "fontedit/font_edit.h"

#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "base/numeric.h"
#include "editing/autocorrect.h"
#include "text/kern.h"
#include "text/sfnt.h"
#include "text/text.h"

namespace font_edit {

namespace {

// HarfBuzz objects are reference-counted: the deleters give up this code's reference, while a face
// keeps its own on the blob and a font its own on the face.
struct BlobDel {
    void operator()(hb_blob_t* b) const { hb_blob_destroy(b); }
};
struct FaceDel {
    void operator()(hb_face_t* f) const { hb_face_destroy(f); }
};
struct FontDel {
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};
struct SetDel {
    void operator()(hb_set_t* s) const { hb_set_destroy(s); }
};

// Surrogates are code points but not characters, so they must not become keys of the glyph map.
bool is_scalar(std::uint32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

std::int16_t round_i16(double v) { return numeric::saturating_round<std::int16_t>(v); }

// The English entry of a name id when there is one, else the first; empty without one.
std::string name_string(hb_face_t* face, hb_ot_name_id_t id) {
    unsigned count = 0;
    const hb_ot_name_entry_t* entries = hb_ot_name_list_names(face, &count);
    const hb_ot_name_entry_t* pick = nullptr;
    for (unsigned i = 0; i < count; ++i) {
        if (entries[i].name_id != id) continue;
        const char* lang = hb_language_to_string(entries[i].language);
        // Matches "en" and "en-us" but not a longer language code that merely starts with the same
        // letters.
        if (lang && lang[0] == 'e' && lang[1] == 'n' && (lang[2] == 0 || lang[2] == '-')) {
            pick = &entries[i];
            break;
        }
        // Remembers the first entry as a fallback while the search for an English one goes on.
        if (!pick) pick = &entries[i];
    }
    if (!pick) return {};
    // The first call just measures, without the terminating zero. The second needs room for that
    // zero and sets `cap` to the characters written, so the resize drops it again.
    unsigned len = hb_ot_name_get_utf8(face, id, pick->language, nullptr, nullptr);
    std::string buf(std::size_t{len} + 1, '\0');
    unsigned cap = len + 1;
    hb_ot_name_get_utf8(face, id, pick->language, &cap, buf.data());
    buf.resize(cap);
    return buf;
}

// The piece [t0, t1] of a cubic, through its blossom.
struct Cubic {
    geom::Point p[4];
    // De Casteljau's construction with a separate parameter for each step. Three equal parameters
    // give the point on the curve; (t0, t0, t1) and (t0, t1, t1) give the inner control points of
    // the piece from t0 to t1.
    geom::Point blossom(double a, double b, double c) const {
        using geom::Point;
        const Point q0 = Point::lerp(p[0], p[1], a), q1 = Point::lerp(p[1], p[2], a),
                    q2 = Point::lerp(p[2], p[3], a);
        const Point r0 = Point::lerp(q0, q1, b), r1 = Point::lerp(q1, q2, b);
        return Point::lerp(r0, r1, c);
    }
};

// Enough pieces for any cubic inside the coordinate limits at a tolerance of one em of 1 unit.
constexpr int kMaxCubicPieces = 512;

}  // namespace

// A quarter of a thousandth of the em, in font units: 0.25 for 1000 units, 0.512 for 2048.
double conversion_tolerance(std::uint16_t units_per_em) { return units_per_em / 1000.0 * 0.25; }

// Lines and quadratics pass through, while cubics are split into equal parameter steps with one
// quadratic for each. Points are limited on entry but rounded just on output, so later pieces are
// computed from unrounded positions.
std::vector<std::vector<font_build::GlyphPoint>> quadratic_contours(const geom::BezPath& outline,
                                                                    double tolerance) {
    using geom::Point;
    using font_build::GlyphPoint;
    static constexpr double kMax = font_build::kMaxCoordinate;
    const auto limit = [](Point p) {
        // NaN is replaced first, because clamp would let it through and it would spoil the point
        // arithmetic after it.
        const auto one = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -kMax, kMax); };
        return Point{one(p.x), one(p.y)};
    };
    std::vector<std::vector<GlyphPoint>> out;
    std::vector<GlyphPoint> cur;
    const auto emit = [&](Point p, bool on) {
        cur.push_back({round_i16(p.x), round_i16(p.y), on});
    };
    const auto finish = [&] {
        // Contours close implicitly in TrueType, so a last point that repeats the first is
        // dropped. Comparing after rounding also catches ends that differ by less than a unit.
        // Whatever then has two points or fewer encloses nothing and is left out.
        if (cur.size() >= 2) {
            if (cur.front() == cur.back()) cur.pop_back();
            if (cur.size() > 2) out.push_back(std::move(cur));
        }
        // Also needed after the move, which leaves the vector in an unspecified state.
        cur.clear();
    };
    // The error of a piece shrinks with the cube of the piece count, hence the sixth root of a
    // squared ratio below. At a tolerance of 0.25 this term is 27; a difference vector of length
    // 100 gives (10000 / 27)^(1/6) ≈ 2.7, so 3 pieces.
    const double tol_term = 432.0 * tolerance * tolerance;
    Point current, start;
    for (const auto& el : outline.elements()) {
        switch (el.kind) {
            case geom::ElKind::MoveTo: {
                // A new subpath ends the one before it, even when that was never closed
                // explicitly.
                finish();
                const Point p = limit(el.p[0]);
                emit(p, true);
                current = start = p;
                break;
            }
            case geom::ElKind::LineTo:
                current = limit(el.p[0]);
                emit(current, true);
                break;
            case geom::ElKind::QuadTo:
                emit(limit(el.p[0]), false);
                current = limit(el.p[1]);
                emit(current, true);
                break;
            case geom::ElKind::CurveTo: {
                const Cubic c{{current, limit(el.p[0]), limit(el.p[1]), limit(el.p[2])}};
                // The third difference of the control points. It is zero when the cubic is really
                // a quadratic or a line, and one piece then reproduces it.
                const Point d = c.p[0] - c.p[1] * 3.0 + c.p[2] * 3.0 - c.p[3];
                const double dd = d.dot(d);
                const double pieces = dd == 0.0 ? 1.0 : std::ceil(std::pow(dd / tol_term, 1.0 / 6.0));
                // A tolerance of 0 (an em of 0 units) asks for infinitely many: the cap stands in.
                const int n = std::isnan(pieces) || pieces > kMaxCubicPieces
                                  ? kMaxCubicPieces
                                  : std::max(1, static_cast<int>(pieces));
                for (int k = 0; k < n; ++k) {
                    const double t0 = double(k) / n, t1 = double(k + 1) / n;
                    const Point q0 = c.blossom(t0, t0, t0), q1 = c.blossom(t0, t0, t1),
                                q2 = c.blossom(t0, t1, t1);
                    // The last piece takes the given end point instead of a computed one, so that
                    // arithmetic error cannot keep the contour's end from matching its start.
                    const Point q3 = k + 1 == n ? c.p[3] : c.blossom(t1, t1, t1);
                    // A quadratic with control point m, written as a cubic, has inner points (q0 +
                    // 2m) / 3 and (2m + q3) / 3. Solving their sum for m gives this formula; for a
                    // true cubic it averages the two estimates.
                    emit(((q1 + q2) * 3.0 - (q0 + q3)) / 4.0, false);
                    emit(q3, true);
                }
                current = c.p[3];
                break;
            }
            case geom::ElKind::ClosePath:
                finish();
                // Closing returns the pen to the start of the subpath, from where a following
                // curve is computed.
                current = start;
                break;
        }
    }
    // Keeps the last contour of an outline that ends without a close.
    finish();
    return out;
}

// Expands glyph kerning into character pairs. For each left glyph the subtables are asked in
// order, and the first that decides a pair wins, even with zero. Zero amounts are not stored, and
// the result stops growing at kMaxKerningPairs.
KerningMap kerning_between(const kern::KernMap& map,
                           std::span<const std::pair<char32_t, std::uint32_t>> mapped) {
    // The map answers for glyph ids modulo 65536; so does this.
    std::unordered_map<std::uint32_t, std::vector<char32_t>> chars_of;
    std::vector<std::uint32_t> glyphs;
    for (const auto& [c, g] : mapped) {
        // Several characters may share one glyph; each then gets that glyph's kerning, while the
        // glyph itself is listed once.
        auto& list = chars_of[g & 0xFFFF];
        if (list.empty()) glyphs.push_back(g & 0xFFFF);
        list.push_back(c);
    }
    // Left glyphs are handled in ascending order, so when the limit is hit it is the higher glyph
    // ids that go without pairs.
    std::sort(glyphs.begin(), glyphs.end());

    // Per subtable: the pairs between mapped glyphs by left glyph, or the mapped right glyphs by
    // their class and, per left class, the right classes with a non-zero amount.
    struct PairIndex {
        std::unordered_map<std::uint32_t, std::vector<std::pair<std::uint32_t, std::int16_t>>> by_left;
    };
    struct ClassIndex {
        std::vector<std::vector<std::uint32_t>> members;
        // One slot per left class, unset until a glyph of that class is first looked up, so a
        // large class table is scanned just for the classes in use.
        std::vector<std::optional<std::vector<std::uint16_t>>> nonzero;
    };
    // Runs parallel to map.subtables: entry s here must describe subtable s there, since the
    // lookup below reads both.
    std::vector<std::variant<PairIndex, ClassIndex>> index;
    index.reserve(map.subtables.size());
    for (const auto& sub : map.subtables) {
        if (const auto* p = std::get_if<kern::Pairs>(&sub)) {
            PairIndex pi;
            for (const auto& [key, value] : p->map) {
                // The left glyph sits in the upper half of the key: 0x00050007 is left 5, right 7.
                const std::uint32_t l = key >> 16, r = key & 0xFFFF;
                // Zero amounts are indexed too, because a zero still settles the pair against
                // later subtables.
                if (chars_of.contains(l) && chars_of.contains(r)) pi.by_left[l].emplace_back(r, value);
            }
            index.emplace_back(std::move(pi));
        } else {
            const auto& c = std::get<kern::Classes>(sub);
            ClassIndex ci;
            ci.members.resize(c.class2_count);
            for (std::uint32_t g : glyphs) {
                // Glyphs beyond the end of the class array belong to class 0.
                const std::size_t k = g < c.class2.size() ? c.class2[g] : 0;
                if (k < c.class2_count) ci.members[k].push_back(g);
            }
            // One more than the highest left class in use, which keeps the lookup by a covered
            // glyph's class in range.
            std::uint16_t rows = 0;
            for (std::uint16_t k : c.class1)
                if (k != kern::Classes::kNotCovered) rows = std::max<std::uint16_t>(rows, k + 1);
            ci.nonzero.resize(rows);
            index.emplace_back(std::move(ci));
        }
    }

    std::vector<std::tuple<char32_t, char32_t, std::int16_t>> found;
    // The pairs of every character of the left glyph with every character of each right one;
    // false once the pairs are full.
    const auto add_row = [&](const std::vector<char32_t>& lefts,
                             const std::vector<std::pair<std::uint32_t, std::int16_t>>& row) {
        for (const auto& [right, value] : row)
            for (char32_t lc : lefts)
                for (char32_t rc : chars_of[right]) {
                    if (found.size() == kMaxKerningPairs) return false;
                    found.emplace_back(lc, rc, value);
                }
        return true;
    };
    // The right glyphs that earlier pair subtables have settled for the current left glyph.
    std::unordered_set<std::uint32_t> decided;
    std::vector<std::pair<std::uint32_t, std::int16_t>> row;
    for (std::uint32_t left : glyphs) {
        decided.clear();
        row.clear();
        for (std::size_t s = 0; s < map.subtables.size(); ++s) {
            if (auto* pi = std::get_if<PairIndex>(&index[s])) {
                auto it = pi->by_left.find(left);
                if (it == pi->by_left.end()) continue;
                for (const auto& [right, value] : it->second)
                    if (decided.insert(right).second && value != 0) row.emplace_back(right, value);
                continue;
            }
            const auto& c = std::get<kern::Classes>(map.subtables[s]);
            // A class subtable that does not cover the left glyph has no say, so the next one is
            // asked.
            if (left >= c.class1.size() || c.class1[left] == kern::Classes::kNotCovered) continue;
            auto& ci = std::get<ClassIndex>(index[s]);
            const std::uint16_t k = c.class1[left];
            auto& nz = ci.nonzero[k];
            if (!nz) {
                nz.emplace();
                for (std::size_t c2 = 0; c2 < c.class2_count; ++c2) {
                    const std::size_t at = std::size_t{k} * c.class2_count + c2;
                    // Columns outside the value array are left out here, so the unchecked read in
                    // the loop below stays within it.
                    if (at < c.values.size() && c.values[at] != 0) nz->push_back(static_cast<std::uint16_t>(c2));
                }
            }
            for (std::uint16_t c2 : *nz) {
                const std::int16_t value = c.values[std::size_t{k} * c.class2_count + c2];
                for (std::uint32_t right : ci.members[c2])
                    if (!decided.contains(right)) row.emplace_back(right, value);
            }
            // A covering class subtable answers for all right glyphs, its zeros included, so later
            // subtables are not consulted and `decided` needs no update.
            break;
        }
        if (!add_row(chars_of[left], row)) break;
    }
    // Ascending order makes the end of the map the right hint for every insertion.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
    });
    KerningMap out;
    for (const auto& [l, r, v] : found) out.emplace_hint(out.end(), std::pair{l, r}, v);
    return out;
}

// Gives nothing when the directory or head table is unusable, when HarfBuzz finds no glyphs, or
// when no character yields a glyph to keep. Missing kerning, license or metrics merely leave their
// fields at defaults.
std::optional<EditableFont> EditableFont::from_font(const text::FontData& font) {
    const auto data = font.data();
    const auto dir = sfnt::Directory::open(data, font.index);
    // HarfBuzz takes the length as an unsigned int, so larger data would be cut by the cast below.
    if (!dir || data.size() > std::numeric_limits<unsigned>::max()) return std::nullopt;
    const auto head = dir->table(sfnt::tag("head"));
    if (!head || head->size() < 54) return std::nullopt;

    // The blob refers to the font's bytes without copying them, so they must outlive these
    // HarfBuzz objects, all of which end with this function.
    std::unique_ptr<hb_blob_t, BlobDel> blob(hb_blob_create(reinterpret_cast<const char*>(data.data()),
                                                            static_cast<unsigned>(data.size()),
                                                            HB_MEMORY_MODE_READONLY, nullptr, nullptr));
    std::unique_ptr<hb_face_t, FaceDel> face(hb_face_create(blob.get(), font.index));
    // HarfBuzz hands back an empty face instead of null for data it cannot read, so the glyph
    // count is what reveals failure.
    if (hb_face_get_glyph_count(face.get()) == 0) return std::nullopt;
    std::unique_ptr<hb_font_t, FontDel> hb_font(hb_font_create(face.get()));

    EditableFont out;
    out.derived = true;
    out.units_per_em = *sfnt::u16_at(*head, 18);
    // A size equal to the units per em keeps the outlines in font units, the scale that build
    // expects.
    const float size = out.units_per_em;

    std::vector<std::pair<char32_t, std::uint32_t>> mapped;
    {
        std::unique_ptr<hb_set_t, SetDel> set(hb_set_create());
        hb_face_collect_unicodes(face.get(), set.get());
        // The invalid value asks hb_set_next for the first member; after that the characters come
        // in ascending order.
        hb_codepoint_t c = HB_SET_VALUE_INVALID;
        while (hb_set_next(set.get(), &c)) {
            hb_codepoint_t g = 0;
            if (!is_scalar(c) || !hb_font_get_nominal_glyph(hb_font.get(), c, &g)) continue;
            mapped.emplace_back(static_cast<char32_t>(c), g);
        }
    }
    std::vector<std::uint32_t> glyph_ids;
    glyph_ids.reserve(mapped.size());
    for (const auto& m : mapped) glyph_ids.push_back(m.second);
    // Parallel to `mapped`, though the loop below also copes with a shorter result by using 0.
    const std::vector<std::int32_t> advances = text::advance_units(font, glyph_ids);

    std::vector<std::pair<char32_t, std::uint32_t>> kept;
    kept.reserve(mapped.size());
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        const auto [c, g] = mapped[i];
        auto outline = text::glyph_outline(font, g, size);
        if (!outline) continue;
        // An empty outline is kept for white space, which has a width but nothing to draw; for
        // other characters it means there is nothing to edit.
        if (outline->empty() && !autocorrect::is_white_space(c)) continue;
        const std::int32_t adv = i < advances.size() ? advances[i] : 0;
        out.glyphs.insert_or_assign(c, EditGlyph{std::move(*outline),
                                                 static_cast<std::uint16_t>(std::clamp(adv, 0, 65535))});
        // Kerning is later collected from this list, so it cannot name a character that was
        // skipped.
        kept.emplace_back(c, g);
    }
    if (out.glyphs.empty()) return std::nullopt;

    if (auto map = kern::map_for(font)) out.kerning = kerning_between(*map, kept);

    // The embedding permissions are at offset 8; a table shorter than 78 bytes is ignored.
    if (auto os2 = dir->table(sfnt::tag("OS/2")); os2 && os2->size() >= 78) out.fs_type = *sfnt::u16_at(*os2, 8);
    out.license = name_string(face.get(), HB_OT_NAME_ID_LICENSE);
    out.name = text::font_display_name(font).value_or("Untitled");

    // Ascent and descent as the typesetter measures lines with them.
    if (auto m = text::face_metrics(font)) {
        out.ascender = round_i16(m->ascender);
        // Stored as a positive magnitude; build_ttf_named turns it negative again.
        out.descender = round_i16(std::abs(double(m->descender)));
        out.cap_height = m->cap_height ? round_i16(*m->cap_height) : 0;
    } else {
        out.ascender = out.descender = out.cap_height = 0;
    }
    hb_position_t x_height = 0;
    // A new HarfBuzz font is scaled to the units per em, so the value is already in font units.
    out.x_height = hb_ot_metrics_get_position(hb_font.get(), HB_OT_METRICS_TAG_X_HEIGHT, &x_height)
                       ? round_i16(x_height)
                       : 0;
    return out;
}

// build writes this text as the license entry, the same one from_font reads. A built font that is
// loaded again therefore brings its earlier description along as its license.
std::string EditableFont::description() const {
    if (!derived) return "Created in Pagera from user artwork.";
    std::string d = "Modified in Pagera from \"" + name + "\"; the original font's license applies.";
    if (!license.empty()) d += " Original license: " + license;
    return d;
}

std::optional<std::vector<std::uint8_t>> EditableFont::build(std::string_view family) const {
    // Tested before numbering, because the ids below are cast to 16 bits; the highest possible one
    // is 65534.
    if (glyphs.size() > font_build::kMaxCharacters) return std::nullopt;
    const double tol = conversion_tolerance(units_per_em);
    std::map<char32_t, font_build::Glyph> converted;
    std::unordered_map<char32_t, std::uint16_t> ids;
    ids.reserve(glyphs.size());
    for (const auto& [c, g] : glyphs) {
        // Counts from 1, since glyph 0 is the empty glyph. This matches build_ttf_named as long as
        // `glyphs` is walked in ascending character order, which the hint on the next line relies
        // on as well.
        ids.emplace(c, static_cast<std::uint16_t>(ids.size() + 1));
        converted.emplace_hint(converted.end(), c, font_build::Glyph{quadratic_contours(g.outline, tol), g.advance});
    }
    const std::string desc = description();
    auto bytes = font_build::build_ttf_named(converted, units_per_em, ascender, descender, family, desc);
    if (!bytes) return std::nullopt;
    std::vector<font_build::KernPair> pairs;
    pairs.reserve(kerning.size());
    for (const auto& [lr, value] : kerning) {
        auto l = ids.find(lr.first), r = ids.find(lr.second);
        // Kerning may name characters that no longer have a glyph; such pairs are left out.
        if (l != ids.end() && r != ids.end()) pairs.push_back({l->second, r->second, value});
    }
    // Without any pairs the bytes come back as built, with no kerning table.
    return font_build::append_kern_table(*bytes, pairs);
}

// Common kerning candidates, in list order, limited to pairs for which the font has both
// characters.
std::vector<std::pair<char32_t, char32_t>> EditableFont::suggested_pairs() const {
    static constexpr std::string_view kPairs[] = {
        "AV", "AW", "AY", "AT", "Av", "Aw", "Ay", "FA", "Fa", "Fe", "Fo", "LT", "LV", "LW", "LY",
        "Ly", "PA", "Pa", "Pe", "Po", "TA", "Ta", "Te", "To", "Tr", "Tu", "Ty", "VA", "Va", "Ve",
        "Vo", "Vu", "WA", "Wa", "We", "Wo", "YA", "Ya", "Ye", "Yo", "Yu", "av", "aw", "ay", "ff",
        "ov", "ow", "r,", "r.", "va", "ve", "vo", "wa", "we", "wo", "ya", "ye", "yo"};
    std::vector<std::pair<char32_t, char32_t>> out;
    for (std::string_view p : kPairs) {
        // The entries are two ASCII characters each, so one byte is one character.
        const char32_t l = static_cast<unsigned char>(p[0]), r = static_cast<unsigned char>(p[1]);
        if (glyphs.contains(l) && glyphs.contains(r)) out.emplace_back(l, r);
    }
    return out;
}

}  // namespace font_edit
