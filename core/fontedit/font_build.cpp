/*
 * Encodes integer quadratic glyphs as the bytes of a TrueType font, and rebuilds a finished font
 * around a new pair-kerning table. Building numbers the characters in map order and encodes the
 * glyphs one after another, while the offsets, advances, extents and maxima grow alongside; head,
 * hhea and maxp are then filled from those totals. Adding kerning copies the readable tables of
 * the input, puts the sorted pairs in as subtables and sorts the tables. Both paths end in the
 * same directory writer, which keeps the order it is given, so callers must hand it the tables
 * sorted by tag.
 */
#include "fontedit/font_build.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

#include "base/utf8.h"
#include "text/cff_wrap.h"
#include "text/sfnt.h"

namespace font_build {

namespace {

using Bytes = std::vector<std::uint8_t>;
using Tag = std::array<std::uint8_t, 4>;

// Big-endian, as sfnt data requires. Just the low 16 bits are written, so callers have to keep
// counts and offsets in range beforehand.
void put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void put32(Bytes& b, std::uint32_t v) {
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
void put_tag(Bytes& b, const Tag& t) { b.insert(b.end(), t.begin(), t.end()); }
// Pads relative to the start of the buffer, which works because both padded buffers, the whole
// file and glyf, themselves start on a four-byte boundary.
void pad4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}
// Two's complement bits of a signed value: −1 becomes 0xFFFF. Values beyond 16 bits would wrap,
// which the coordinate limit rules out for point deltas.
std::uint32_t u16bits(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::int16_t>(v)); }

// Sum of big-endian 32-bit words modulo 2^32. Bytes missing from the last word count as zero, so
// the result is the same before and after padding: the bytes 0, 0, 0, 1, 2 give 1 + 0x02000000 =
// 0x02000001.
std::uint32_t checksum(std::span<const std::uint8_t> t) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < t.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) word = (word << 8) | (i + k < t.size() ? t[i + k] : 0);
        sum += word;
    }
    return sum;
}

// The data is held without padding, because its size becomes the length in the table record.
struct NamedTable {
    Tag tag;
    Bytes data;
};

// The directory and the tables, each padded to four bytes, the first right after the records.
Bytes write_sfnt(std::span<const std::uint8_t> version, const std::vector<NamedTable>& tables,
                 std::uint16_t search_range, std::uint16_t entry_selector, std::uint16_t range_shift) {
    Bytes out;
    std::size_t total = 12 + 16 * tables.size();
    for (const auto& t : tables) total += (t.data.size() + 3) & ~std::size_t{3};
    out.reserve(total);
    out.insert(out.end(), version.begin(), version.end());
    put16(out, static_cast<std::uint32_t>(tables.size()));
    put16(out, search_range);
    put16(out, entry_selector);
    put16(out, range_shift);
    // Offsets are worked out before any table is written, so the rounding here must match what
    // pad4 adds later. With eight tables the first starts at 12 + 128 = 140, and one of 5 bytes
    // moves the next on by 8.
    std::size_t at = 12 + 16 * tables.size();
    for (const auto& t : tables) {
        put_tag(out, t.tag);
        put32(out, checksum(t.data));
        put32(out, static_cast<std::uint32_t>(at));
        put32(out, static_cast<std::uint32_t>(t.data.size()));
        at += (t.data.size() + 3) & ~std::size_t{3};
    }
    for (const auto& t : tables) {
        out.insert(out.end(), t.data.begin(), t.data.end());
        pad4(out);
    }
    return out;
}

struct GlyphBox {
    std::int16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// Applied wherever a coordinate is read, so that the box, the deltas and the side bearing agree.
// Two clamped values differ by at most 32766, which fits a signed 16-bit delta.
std::int16_t clamp_coordinate(std::int16_t v) {
    return std::clamp<std::int16_t>(v, -kMaxCoordinate, kMaxCoordinate);
}

// One glyf entry (unpadded) for the contours of more than two points; empty when none is left.
// `box` gets the extent of the written points, `points` and `contours` their counts.
Bytes glyf_entry(const Glyph& g, GlyphBox& box, std::size_t& points, std::size_t& contours) {
    // Cleared before the early return, so a glyph without usable contours reports zero for both;
    // its box is left as the caller set it.
    points = contours = 0;
    std::vector<const std::vector<GlyphPoint>*> kept;
    std::size_t total = 0;
    for (const auto& c : g.contours) {
        if (c.size() <= 2) continue;
        // Contours past either limit are left out rather than written as counts that wrap or
        // that readers refuse.
        if (total + c.size() > kMaxGlyphPoints || kept.size() == kMaxContours) break;
        total += c.size();
        kept.push_back(&c);
    }
    if (kept.empty()) return {};
    // Starting from the opposite extremes lets the first point set all four sides. At least one
    // contour is kept here, so the extremes never reach the box.
    std::int32_t x0 = std::numeric_limits<std::int32_t>::max(), y0 = x0;
    std::int32_t x1 = std::numeric_limits<std::int32_t>::min(), y1 = x1;
    for (const auto* c : kept)
        for (const auto& p : *c) {
            const std::int32_t x = clamp_coordinate(p.x), y = clamp_coordinate(p.y);
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            ++points;
        }
    contours = kept.size();
    box = {static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0), static_cast<std::int16_t>(x1),
           static_cast<std::int16_t>(y1)};
    Bytes e;
    // 10 bytes of header, 2 per contour end, 2 for the instruction length, then one flag byte and
    // two 16-bit deltas per point. A triangle takes 12 + 2 + 15 = 29 bytes.
    e.reserve(12 + 2 * contours + 5 * points);
    put16(e, static_cast<std::uint32_t>(contours));
    for (std::int32_t v : {x0, y0, x1, y1}) put16(e, u16bits(v));
    // Contour ends are indices of last points counted through the whole glyph: contours of 4 and 3
    // points give 3 and 6.
    std::size_t running = 0;
    for (const auto* c : kept) {
        running += c->size();
        put16(e, static_cast<std::uint32_t>(running - 1));
    }
    // The instruction length: no instructions follow.
    put16(e, 0);
    // Just the on-curve bit is set. With the short-vector and same-as-previous bits clear, readers
    // expect a full 16-bit delta for each coordinate, which is what the two loops below write.
    for (const auto* c : kept)
        for (const auto& p : *c) e.push_back(p.on_curve ? 1 : 0);
    // The previous value carries over from one contour to the next, since the format treats the
    // points as one run. All x deltas come before the first y delta.
    std::int32_t prev = 0;
    for (const auto* c : kept)
        for (const auto& p : *c) {
            const std::int32_t x = clamp_coordinate(p.x);
            put16(e, u16bits(x - prev));
            prev = x;
        }
    prev = 0;
    for (const auto* c : kept)
        for (const auto& p : *c) {
            const std::int32_t y = clamp_coordinate(p.y);
            put16(e, u16bits(y - prev));
            prev = y;
        }
    return e;
}

// The family serves as both the family name (1) and the full name (4), and the description goes in
// as the license text (13). Ids are added in ascending order because name records have to be
// sorted.
Bytes name_table(std::string_view family, std::optional<std::string_view> description) {
    std::vector<std::pair<std::uint16_t, Bytes>> strings;
    const Bytes fam = utf16be_cut(family, kMaxFamilyBytes);
    strings.emplace_back(1, fam);
    strings.emplace_back(4, fam);
    if (description) strings.emplace_back(13, utf16be_cut(*description, kMaxDescriptionBytes));
    Bytes t;
    put16(t, 0);
    put16(t, static_cast<std::uint32_t>(strings.size()));
    // Start of the string storage, after the 6-byte header and 12 bytes per record: 30 for two
    // records, 42 for three.
    put16(t, static_cast<std::uint32_t>(6 + 12 * strings.size()));
    // Relative to the string storage. Two family names take at most 2 × 32766 = 65532 bytes, so
    // the description's offset still fits 16 bits.
    std::uint32_t offset = 0;
    for (const auto& [id, s] : strings) {
        put16(t, 3);
        put16(t, 1);
        put16(t, 0x0409);
        put16(t, id);
        put16(t, static_cast<std::uint32_t>(s.size()));
        put16(t, offset);
        offset += static_cast<std::uint32_t>(s.size());
    }
    for (const auto& [id, s] : strings) t.insert(t.end(), s.begin(), s.end());
    return t;
}

}  // namespace

// Stops at the first character that does not fit instead of trying later, shorter ones, so the
// result is a prefix of the text. U+1F600 becomes 0xD83D 0xDE00 and needs four free bytes.
std::vector<std::uint8_t> utf16be_cut(std::string_view text, std::size_t max_bytes) {
    Bytes out;
    for (char32_t c : utf8::chars(text)) {
        if (c >= 0x10000) {
            if (out.size() + 4 > max_bytes) break;
            const char32_t v = c - 0x10000;
            put16(out, 0xD800 + (v >> 10));
            put16(out, 0xDC00 + (v & 0x3FF));
        } else {
            if (out.size() + 2 > max_bytes) break;
            put16(out, c);
        }
    }
    return out;
}

// Glyph ids follow the ascending order of the map. EditableFont::build numbers its kerning pairs
// by the same rule, so a change of order here must be made there too.
std::optional<std::vector<std::uint8_t>> build_ttf_named(const std::map<char32_t, Glyph>& glyphs,
                                                         std::uint16_t units_per_em,
                                                         std::int16_t ascender, std::int16_t descender,
                                                         std::string_view family,
                                                         std::optional<std::string_view> description) {
    if (glyphs.empty() || glyphs.size() > kMaxCharacters) return std::nullopt;
    const std::size_t num_glyphs = glyphs.size() + 1;

    Glyph notdef;
    // Half an em wide, but at least 1 even when the em is 0 or 1.
    notdef.advance = std::max<std::uint16_t>(units_per_em / 2, 1);
    std::vector<const Glyph*> order;
    order.reserve(num_glyphs);
    order.push_back(&notdef);
    std::vector<cff_wrap::CharPair> pairs;
    pairs.reserve(glyphs.size());
    for (const auto& [c, g] : glyphs) {
        // The size before the push is the id of the glyph about to be added; the empty glyph is
        // already in, so the first character gets 1.
        pairs.push_back({static_cast<std::uint32_t>(c), static_cast<std::uint16_t>(order.size())});
        order.push_back(&g);
    }

    Bytes glyf, loca, hmtx;
    loca.reserve(4 * (num_glyphs + 1));
    hmtx.reserve(4 * num_glyphs);
    bool any_outline = false;
    GlyphBox font_box;
    std::size_t max_points = 0, max_contours = 0;
    std::uint16_t max_advance = 0;
    for (const Glyph* g : order) {
        // Taken before the glyph's data is added. A glyph without an outline adds nothing, so its
        // offset equals the next one, which is how loca marks an empty glyph.
        put32(loca, static_cast<std::uint32_t>(glyf.size()));
        GlyphBox box;
        std::size_t points = 0, contours = 0;
        const Bytes entry = glyf_entry(*g, box, points, contours);
        if (!entry.empty()) {
            // The first outline replaces the zero box; otherwise a font drawn entirely to the
            // right of the origin would still get an x_min of 0.
            if (!any_outline) font_box = box;
            font_box.x_min = std::min(font_box.x_min, box.x_min);
            font_box.y_min = std::min(font_box.y_min, box.y_min);
            font_box.x_max = std::max(font_box.x_max, box.x_max);
            font_box.y_max = std::max(font_box.y_max, box.y_max);
            any_outline = true;
            glyf.insert(glyf.end(), entry.begin(), entry.end());
            pad4(glyf);
        }
        max_points = std::max(max_points, points);
        max_contours = std::max(max_contours, contours);
        max_advance = std::max(max_advance, g->advance);
        // The side bearing counts every point of the glyph, written or not.
        std::int16_t lsb = 0;
        // The first point seeds the minimum, so a glyph lying between 50 and 400 gets 50 and not
        // 0. A glyph without points keeps 0.
        bool first = true;
        for (const auto& c : g->contours)
            for (const auto& p : c) {
                const std::int16_t x = clamp_coordinate(p.x);
                lsb = first ? x : std::min(lsb, x);
                first = false;
            }
        put16(hmtx, g->advance);
        put16(hmtx, u16bits(lsb));
    }
    // One offset more than there are glyphs, so that the last glyph's length can be computed too.
    put32(loca, static_cast<std::uint32_t>(glyf.size()));
    if (!any_outline) font_box = {0, 0, 1, 1};

    // 54 bytes in fixed field order, with the units per em at offset 18, where
    // EditableFont::from_font reads them back.
    Bytes head;
    put32(head, 0x00010000);
    put32(head, 0x00010000);
    put32(head, 0);
    put32(head, 0x5F0F3CF5);
    put16(head, 0);
    put16(head, units_per_em);
    // The creation and modification times, 8 bytes each, are left at zero.
    for (int i = 0; i < 4; ++i) put32(head, 0);
    for (std::int32_t v : {font_box.x_min, font_box.y_min, font_box.x_max, font_box.y_max}) put16(head, u16bits(v));
    put16(head, 0);
    put16(head, 8);
    put16(head, 2);
    // Declares 32-bit loca offsets and has to agree with the put32 calls that filled loca.
    put16(head, 1);
    put16(head, 0);

    // Accepts either sign: 200 and −200 are both written as −200. The negation is done in 32 bits.
    const std::int32_t desc = descender > 0 ? -std::int32_t{descender} : descender;
    Bytes hhea;
    put32(hhea, 0x00010000);
    put16(hhea, u16bits(ascender));
    put16(hhea, u16bits(desc));
    put16(hhea, 0);
    put16(hhea, max_advance);
    put16(hhea, u16bits(font_box.x_min));
    put16(hhea, 0);
    put16(hhea, u16bits(font_box.x_max));
    put16(hhea, 1);
    put16(hhea, 0);
    put16(hhea, 0);
    for (int i = 0; i < 4; ++i) put16(hhea, 0);
    put16(hhea, 0);
    // As many full metrics as glyphs, because hmtx holds an advance and a bearing for each one.
    put16(hhea, static_cast<std::uint32_t>(num_glyphs));

    // The limits for composite glyphs and instructions stay 0, since glyf_entry writes simple
    // glyphs without instructions.
    Bytes maxp;
    put32(maxp, 0x00010000);
    put16(maxp, static_cast<std::uint32_t>(num_glyphs));
    put16(maxp, static_cast<std::uint32_t>(std::min<std::size_t>(max_points, 0xFFFF)));
    put16(maxp, static_cast<std::uint32_t>(std::min<std::size_t>(max_contours, 0xFFFF)));
    put16(maxp, 0);
    put16(maxp, 0);
    put16(maxp, 2);
    for (int i = 0; i < 8; ++i) put16(maxp, 0);

    // Listed in ascending tag order, since write_sfnt does not sort.
    std::vector<NamedTable> tables;
    tables.push_back({sfnt::tag("cmap"), cff_wrap::cmap(pairs)});
    tables.push_back({sfnt::tag("glyf"), std::move(glyf)});
    tables.push_back({sfnt::tag("head"), std::move(head)});
    tables.push_back({sfnt::tag("hhea"), std::move(hhea)});
    tables.push_back({sfnt::tag("hmtx"), std::move(hmtx)});
    tables.push_back({sfnt::tag("loca"), std::move(loca)});
    tables.push_back({sfnt::tag("maxp"), std::move(maxp)});
    tables.push_back({sfnt::tag("name"), name_table(family, description)});
    const std::uint8_t version[4] = {0, 1, 0, 0};
    // The search fields are fixed for eight tables: 16 × 8 = 128, log2 of 8 = 3, and nothing left
    // over. Another table in the list would need new values.
    return write_sfnt(version, tables, 128, 3, 0);
}

namespace {

// The pairs as format-0 subtables: sorted, each (left, right) once, the first occurrence kept.
std::vector<Bytes> kern_subtables(std::span<const KernPair> input) {
    std::vector<KernPair> pairs(input.begin(), input.end());
    // Stability matters: unique keeps the first of equal neighbours, which must still be the one
    // that came first in the input.
    std::stable_sort(pairs.begin(), pairs.end(), [](const KernPair& a, const KernPair& b) {
        return a.left != b.left ? a.left < b.left : a.right < b.right;
    });
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const KernPair& a, const KernPair& b) {
                                return a.left == b.left && a.right == b.right;
                            }),
                pairs.end());

    // Chunks end at a change of left glyph where they can, so that a reader taking the first
    // subtable that knows a left glyph finds all of that glyph's pairs there.
    std::vector<std::pair<std::size_t, std::size_t>> chunks;
    // `start` is the first pair not yet in a chunk; `i` and `j` bound the pairs of one left glyph.
    std::size_t start = 0;
    for (std::size_t i = 0; i < pairs.size();) {
        std::size_t j = i;
        while (j < pairs.size() && pairs[j].left == pairs[i].left) ++j;
        if (j - start > kMaxPairsPerSubtable) {
            // Closes the chunk before this glyph. Two left glyphs of 6000 pairs each would make
            // 12000, so the first gets a chunk of its own and the second opens a new one.
            if (i > start) {
                chunks.emplace_back(start, i);
                start = i;
            }
            // Reached with a glyph that is too large alone: 25000 pairs give two chunks of 10920,
            // and the remaining 3160 stay open for following glyphs to join.
            while (j - start > kMaxPairsPerSubtable) {
                chunks.emplace_back(start, start + kMaxPairsPerSubtable);
                start += kMaxPairsPerSubtable;
            }
        }
        i = j;
    }
    if (start < pairs.size()) chunks.emplace_back(start, pairs.size());
    // nTables is 16-bit.
    if (chunks.size() > 0xFFFF) chunks.resize(0xFFFF);

    std::vector<Bytes> subs;
    subs.reserve(chunks.size());
    for (auto [from, to] : chunks) {
        const std::uint32_t n = static_cast<std::uint32_t>(to - from);
        // Chunks are never empty, so n is at least 1 and the subtraction cannot wrap. For n = 10,
        // e is 3, the range 6 × 8 = 48 and the shift 60 − 48 = 12.
        const std::uint32_t e = static_cast<std::uint32_t>(std::bit_width(n) - 1);
        const std::uint32_t range = 6u << e;
        Bytes s;
        s.reserve(14 + 6 * n);
        put16(s, 0);
        put16(s, 14 + 6 * n);
        put16(s, 0x0001);
        put16(s, n);
        put16(s, range);
        put16(s, e);
        put16(s, 6 * n - range);
        for (std::size_t i = from; i < to; ++i) {
            put16(s, pairs[i].left);
            put16(s, pairs[i].right);
            put16(s, u16bits(pairs[i].value));
        }
        subs.push_back(std::move(s));
    }
    return subs;
}

}  // namespace

// Rebuilds the file instead of patching it: the tables kept are copied, and their offsets and
// checksums are computed anew.
std::vector<std::uint8_t> append_kern_table(std::span<const std::uint8_t> font,
                                            std::span<const KernPair> pairs) {
    if (pairs.empty() || font.size() < 12) return {font.begin(), font.end()};
    const std::uint16_t num = *sfnt::u16_at(font, 4);
    const Tag kern = sfnt::tag("kern");
    std::vector<NamedTable> tables;
    // Offsets are 32-bit, and numTables must still hold the new table.
    std::uint64_t total = 0;
    constexpr std::uint64_t kMaxTotal = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t i = 0; i < num; ++i) {
        const std::size_t at = 12 + 16 * i;
        // The count comes from the input and may promise more records than the bytes hold; this
        // check also makes the reads of the tag, offset and length below valid.
        if (!sfnt::fits(font.size(), at, 16)) continue;
        const Tag tag = *sfnt::tag_at(font, at);
        const auto data = sfnt::slice(font, *sfnt::u32_at(font, at + 8), *sfnt::u32_at(font, at + 12));
        if (!data || tag == kern) continue;
        const std::uint64_t padded = (data->size() + 3) & ~std::uint64_t{3};
        // At most 65534 tables are copied, which leaves one place for the kerning table.
        if (tables.size() + 1 >= 0xFFFF || total + padded + 16 > kMaxTotal) continue;
        total += padded + 16;
        tables.push_back({tag, Bytes(data->begin(), data->end())});
    }

    const std::vector<Bytes> subs = kern_subtables(pairs);
    Bytes k;
    put16(k, 0);
    put16(k, static_cast<std::uint32_t>(subs.size()));
    for (const auto& s : subs) k.insert(k.end(), s.begin(), s.end());
    tables.push_back({kern, std::move(k)});
    // Readers search the directory by tag, and the new table was appended at the end.
    std::stable_sort(tables.begin(), tables.end(),
                     [](const NamedTable& a, const NamedTable& b) { return a.tag < b.tag; });

    const std::uint32_t n = static_cast<std::uint32_t>(tables.size());
    // For nine tables, e is 3, the range 16 × 8 = 128 and the shift 144 − 128 = 16.
    const std::uint32_t e = std::min<std::uint32_t>(static_cast<std::uint32_t>(std::bit_width(n) - 1), 15);
    const std::uint32_t range = 16u << e;
    // The first four bytes are carried over, so the font keeps its own outline type.
    return write_sfnt(font.first(4), tables, static_cast<std::uint16_t>(range), static_cast<std::uint16_t>(e),
                      static_cast<std::uint16_t>(16 * n - range));
}

}  // namespace font_build
