/*
 * Turns a face's pair kerning into a KernMap and keeps recently used maps for reuse. build opens
 * the font directory, has read_gpos collect the subtables of the "kern" feature and falls back to
 * read_kern_table only when GPOS yields nothing. The push_ functions unpack one subtable each into
 * a hash map of pairs or a class matrix, drawing on one budget per face. KernMap::adjust then
 * searches the results in order. map_for puts a one-entry memory per thread and a mutex-guarded
 * list, most recent first, in front of build.
 */
#include "text/kern.h"

#include <algorithm>
#include <bit>
#include <list>
#include <map>
#include <mutex>
#include <set>

#include "text/sfnt.h"

namespace kern {

using sfnt::Bytes;

// The first subtable that knows the pair decides. A Pairs miss moves on to the next subtable, but
// a Classes subtable that covers the left glyph ends the search, even with an amount of 0.
std::optional<std::int16_t> KernMap::adjust(std::uint32_t left, std::uint32_t right) const {
    // Both ids are cut to 16 bits so that the two halves of the packed key cannot overlap.
    left &= 0xFFFF;
    right &= 0xFFFF;
    for (const auto& sub : subtables) {
        if (const auto* p = std::get_if<Pairs>(&sub)) {
            if (auto it = p->map.find((left << 16) | right); it != p->map.end()) return it->second;
            continue;
        }
        const auto& c = std::get<Classes>(sub);
        if (left >= c.class1.size() || c.class1[left] == Classes::kNotCovered) continue;
        // A right glyph past the end of class2 has class 0, which still has a column of its own in
        // the matrix.
        const std::size_t c2 = right < c.class2.size() ? c.class2[right] : 0;
        // The matrix is stored row by row: class 2 on the left, class 3 on the right and 5 columns
        // give cell 2 × 5 + 3 = 13.
        const std::size_t at = std::size_t{c.class1[left]} * c.class2_count + c2;
        if (c2 >= c.class2_count || at >= c.values.size()) return std::nullopt;
        return c.values[at];
    }
    return std::nullopt;
}

namespace {

constexpr std::uint16_t kXAdvance = 0x0004;

// Each set bit in the low byte of the format stands for one 16-bit field, so format 0x0005 has two
// fields and takes 4 bytes.
std::size_t value_record_size(std::uint16_t format) {
    return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0xFF)));
}
// Offset of the X advance inside a value record of this format.
std::size_t x_advance_offset(std::uint16_t format) {
    // Fields are stored in bit order, so only those of bits 0 and 1 can come before the X advance.
    // Format 0x0005 has one of them, which puts the advance at byte 2.
    return 2 * static_cast<std::size_t>(std::popcount(static_cast<unsigned>(format & 0x3)));
}

// A coverage table, validated before use.
struct Coverage {
    Bytes d;
    std::uint16_t format = 0;
    std::uint16_t count = 0;

    static std::optional<Coverage> read(Bytes d) {
        auto format = sfnt::u16_at(d, 0);
        auto count = sfnt::u16_at(d, 2);
        if (!format || !count) return std::nullopt;
        // Format 1 lists glyph ids of 2 bytes, format 2 lists ranges of 6 bytes. Any other format
        // gets size 0 and is refused. Once the whole array is known to fit, walk can dereference
        // its reads without checking them.
        const std::size_t item = *format == 1 ? 2 : *format == 2 ? 6 : 0;
        if (item == 0 || !sfnt::fits(d.size(), 4, item * *count)) return std::nullopt;
        return Coverage{d, *format, *count};
    }

    // Calls f(glyph, coverage position) in coverage order while it returns true.
    template <class F>
    void walk(F&& f) const {
        // k is the coverage position handed to f. It runs on across ranges, and the cap on it
        // bounds the work when ranges overlap or repeat.
        std::size_t k = 0;
        if (format == 1) {
            for (std::size_t i = 0; i < count && k < kMaxCoverageGlyphs; ++i)
                if (!f(*sfnt::u16_at(d, 4 + 2 * i), k++)) return;
            return;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t start = *sfnt::u16_at(d, 4 + 6 * i);
            const std::uint32_t end = *sfnt::u16_at(d, 6 + 6 * i);
            // g is wider than a glyph id so that a range ending at 0xFFFF terminates; a 16-bit
            // counter would wrap to 0 and loop forever. A range whose end lies before its start
            // yields nothing.
            for (std::uint32_t g = start; g <= end; ++g) {
                if (k >= kMaxCoverageGlyphs) return;
                if (!f(static_cast<std::uint16_t>(g), k++)) return;
            }
        }
    }
};

// A class definition table, validated before use.
struct ClassDef {
    Bytes d;
    std::uint16_t format = 0;

    static std::optional<ClassDef> read(Bytes d) {
        auto format = sfnt::u16_at(d, 0);
        if (!format) return std::nullopt;
        // Format 1 holds a first glyph, a count and then one class per glyph from byte 6. Format 2
        // holds a count and then 6-byte records of start, end and class from byte 4. The size
        // tests here are what let class_of and each dereference their reads.
        if (*format == 1) {
            auto count = sfnt::u16_at(d, 4);
            if (!count || !sfnt::fits(d.size(), 6, 2 * std::size_t{*count})) return std::nullopt;
        } else if (*format == 2) {
            auto count = sfnt::u16_at(d, 2);
            if (!count || !sfnt::fits(d.size(), 4, 6 * std::size_t{*count})) return std::nullopt;
        } else {
            return std::nullopt;
        }
        return ClassDef{d, *format};
    }

    std::uint16_t class_of(std::uint16_t g) const {
        if (format == 1) {
            const std::uint16_t start = *sfnt::u16_at(d, 2);
            const std::uint16_t count = *sfnt::u16_at(d, 4);
            // The test against start comes first, so the difference used as an index below is
            // never negative. With start 10 and count 3, glyphs 10 to 12 have entries and all
            // others are class 0.
            if (g < start || g - start >= count) return 0;
            return *sfnt::u16_at(d, 6 + 2 * std::size_t(g - start));
        }
        // Binary search over the range records, ordered by start glyph.
        std::size_t lo = 0, hi = *sfnt::u16_at(d, 2);
        // The candidates are the records from lo up to but not including hi. A glyph that falls in
        // a gap between ranges empties that interval and gets class 0.
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            const std::size_t r = 4 + 6 * mid;
            const std::uint16_t start = *sfnt::u16_at(d, r);
            const std::uint16_t end = *sfnt::u16_at(d, r + 2);
            if (g < start) hi = mid;
            else if (g > end) lo = mid + 1;
            else return *sfnt::u16_at(d, r + 4);
        }
        return 0;
    }

    // Calls f(glyph, class) for every glyph the table lists, at most
    // kMaxCoverageGlyphs of them.
    template <class F>
    void each(F&& f) const {
        // Only the range format needs this count: format 1 is bounded by its 16-bit count, while
        // ranges may overlap and list the same glyphs many times.
        std::size_t seen = 0;
        if (format == 1) {
            const std::uint32_t start = *sfnt::u16_at(d, 2);
            const std::uint16_t count = *sfnt::u16_at(d, 4);
            // The bound on start + j keeps the cast below from wrapping round to glyph 0.
            for (std::uint32_t j = 0; j < count && start + j <= 0xFFFF; ++j)
                f(static_cast<std::uint16_t>(start + j), *sfnt::u16_at(d, 6 + 2 * std::size_t{j}));
            return;
        }
        const std::uint16_t count = *sfnt::u16_at(d, 2);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t r = 4 + 6 * i;
            const std::uint32_t start = *sfnt::u16_at(d, r);
            const std::uint32_t end = *sfnt::u16_at(d, r + 2);
            const std::uint16_t cls = *sfnt::u16_at(d, r + 4);
            for (std::uint32_t g = start; g <= end; ++g) {
                if (++seen > kMaxCoverageGlyphs) return;
                f(static_cast<std::uint16_t>(g), cls);
            }
        }
    }
};

// Reads individual pairs. The k-th covered glyph is the left glyph of the k-th pair set, and each
// record in that set names a right glyph followed by two value records.
void push_format1(Bytes st, std::vector<Sub>& out, std::size_t& budget) {
    auto cov_off = sfnt::u16_at(st, 2);
    auto vf1 = sfnt::u16_at(st, 4);
    auto vf2 = sfnt::u16_at(st, 6);
    auto set_count = sfnt::u16_at(st, 8);
    if (!cov_off || !vf1 || !vf2 || !set_count) return;
    auto cov_bytes = sfnt::tail(st, *cov_off);
    if (!cov_bytes) return;
    auto cov = Coverage::read(*cov_bytes);
    if (!cov) return;
    const bool has_x = (*vf1 & kXAdvance) != 0;
    // A record is the 2-byte right glyph plus both value records. With a first format of 0x0004
    // and a second of 0, it takes 4 bytes and the advance sits at byte 2.
    const std::size_t rec = 2 + value_record_size(*vf1) + value_record_size(*vf2);
    const std::size_t x_at = 2 + x_advance_offset(*vf1);

    Pairs pairs;
    // Returning false ends the whole walk, returning true goes on to the next left glyph. A bad
    // set offset therefore costs only its own glyph, while running out of sets or budget stops the
    // subtable, and pairs found so far are kept.
    cov->walk([&](std::uint16_t left, std::size_t k) {
        if (k >= *set_count) return false;
        auto set_off = sfnt::u16_at(st, 10 + 2 * k);
        if (!set_off || *set_off == 0 || !sfnt::fits(st.size(), *set_off, 2)) return true;
        const Bytes set = st.subspan(*set_off);
        const std::size_t n = *sfnt::u16_at(set, 0);
        if (!has_x) return true;
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t r = 2 + rec * i;
            if (!sfnt::fits(set.size(), r, rec)) break;
            // Every record read is paid for, also one that stores nothing: many
            // glyphs may share one pair set, so the bytes do not bound the reading.
            if (budget == 0) return false;
            --budget;
            const std::int16_t amount = *sfnt::i16_at(set, r + x_at);
            // A zero is not stored, so adjust treats the pair as absent here and looks in the
            // later subtables.
            if (amount == 0) continue;
            const std::uint32_t right = *sfnt::u16_at(set, r);
            pairs.map.insert_or_assign((std::uint32_t{left} << 16) | right, amount);
        }
        return true;
    });
    // An empty map is left out because build takes an empty list as the sign to try the 'kern'
    // table.
    if (!pairs.map.empty()) out.emplace_back(std::move(pairs));
}

// Reads a class matrix. Each covered left glyph selects a row, each right glyph's class a column,
// and the cell holds the X advance of the first value record.
void push_format2(Bytes st, std::vector<Sub>& out, std::size_t& budget) {
    auto cov_off = sfnt::u16_at(st, 2);
    auto vf1 = sfnt::u16_at(st, 4);
    auto vf2 = sfnt::u16_at(st, 6);
    auto cd1_off = sfnt::u16_at(st, 8);
    auto cd2_off = sfnt::u16_at(st, 10);
    auto c1_count = sfnt::u16_at(st, 12);
    auto c2_count = sfnt::u16_at(st, 14);
    if (!cov_off || !vf1 || !vf2 || !cd1_off || !cd2_off || !c1_count || !c2_count) return;
    auto cov_bytes = sfnt::tail(st, *cov_off);
    auto cd1_bytes = sfnt::tail(st, *cd1_off);
    auto cd2_bytes = sfnt::tail(st, *cd2_off);
    if (!cov_bytes || !cd1_bytes || !cd2_bytes) return;
    auto cov = Coverage::read(*cov_bytes);
    auto cd1 = ClassDef::read(*cd1_bytes);
    auto cd2 = ClassDef::read(*cd2_bytes);
    if (!cov || !cd1 || !cd2 || *c1_count == 0 || *c2_count == 0) return;
    // Without an X advance every amount is 0 and the subtable contributes nothing.
    if ((*vf1 & kXAdvance) == 0) return;

    // The matrix is sized from the declared counts only once they are known to
    // fit in the bytes that follow: a crafted font could otherwise demand gigabytes.
    const std::size_t rec = value_record_size(*vf1) + value_record_size(*vf2);
    const std::size_t cells = std::size_t{*c1_count} * *c2_count;
    if (!sfnt::fits(st.size(), 16, cells * rec)) return;
    // Tested before the matrix is allocated; the glyph arrays are charged further down, once their
    // sizes are known.
    if (cells > budget) return;

    const std::size_t x_at = x_advance_offset(*vf1);
    std::vector<std::int16_t> values(cells, 0);
    bool any = false;
    for (std::size_t i = 0; i < cells; ++i) {
        values[i] = *sfnt::i16_at(st, 16 + rec * i + x_at);
        any = any || values[i] != 0;
    }
    // A matrix of zeros is dropped whole. Kept, it would answer 0 for its covered glyphs and hide
    // the subtables after it.
    if (!any) return;

    Classes c;
    c.class2_count = *c2_count;
    // A left class beyond the declared count is lowered to the last row: with 4 classes, class 9
    // reads row 3. As the count is at most 65535, the result is at most 65534 and never collides
    // with kNotCovered.
    const std::uint16_t max1 = static_cast<std::uint16_t>(*c1_count - 1);
    cov->walk([&](std::uint16_t g, std::size_t) {
        // The array grows to the highest covered glyph, and the gaps are filled with kNotCovered
        // so that adjust passes over those glyphs.
        if (c.class1.size() <= g) c.class1.resize(std::size_t{g} + 1, Classes::kNotCovered);
        c.class1[g] = std::min(cd1->class_of(g), max1);
        return true;
    });
    cd2->each([&](std::uint16_t g, std::uint16_t cls) {
        // Class 0 is what missing entries already mean, so storing it would only lengthen the
        // array. Classes without a column are dropped and read as 0 too.
        if (cls == 0 || cls >= *c2_count) return;
        if (c.class2.size() <= g) c.class2.resize(std::size_t{g} + 1, 0);
        c.class2[g] = cls;
    });
    // The charge covers the matrix and both glyph arrays. If it is too high, nothing is appended
    // and the budget stays as it was for later subtables.
    const std::size_t cost = cells + c.class1.size() + c.class2.size();
    if (cost > budget) return;
    budget -= cost;
    c.values = std::move(values);
    out.emplace_back(std::move(c));
}

}  // namespace

void push_pairpos(std::span<const std::uint8_t> subtable, std::vector<Sub>& out, std::size_t& budget) {
    auto format = sfnt::u16_at(subtable, 0);
    if (!format) return;
    // The subtable is passed on whole, since the offsets inside it count from its first byte.
    if (*format == 1) push_format1(subtable, out, budget);
    else if (*format == 2) push_format2(subtable, out, budget);
}

namespace {

// The subtables of the GPOS "kern" feature, in ascending lookup order.
std::vector<Sub> read_gpos(Bytes gpos) {
    std::vector<Sub> out;
    // The ten bytes cover the feature list offset at 6 and the lookup list offset at 8, so both
    // can be dereferenced below.
    if (gpos.size() < 10) return out;
    auto features = sfnt::tail(gpos, *sfnt::u16_at(gpos, 6));
    auto lookups = sfnt::tail(gpos, *sfnt::u16_at(gpos, 8));
    if (!features || !lookups) return out;
    auto feature_count = sfnt::u16_at(*features, 0);
    auto lookup_count = sfnt::u16_at(*lookups, 0);
    if (!feature_count || !lookup_count) return out;
    if (!sfnt::fits(features->size(), 2, 6 * std::size_t{*feature_count}) ||
        !sfnt::fits(lookups->size(), 2, 2 * std::size_t{*lookup_count}))
        return out;

    // The set sorts the lookup indices and drops repeats. Every feature record tagged "kern" adds
    // to it, whichever script or language uses that record.
    std::set<std::uint16_t> indices;
    for (std::size_t i = 0; i < *feature_count; ++i) {
        const std::size_t r = 2 + 6 * i;
        if (*sfnt::tag_at(*features, r) != sfnt::tag("kern")) continue;
        auto feature = sfnt::tail(*features, *sfnt::u16_at(*features, r + 4));
        if (!feature) continue;
        auto n = sfnt::u16_at(*feature, 2);
        if (!n || !sfnt::fits(feature->size(), 4, 2 * std::size_t{*n})) continue;
        for (std::size_t j = 0; j < *n; ++j) indices.insert(*sfnt::u16_at(*feature, 4 + 2 * j));
    }

    // One budget serves all lookups of the face, so many subtables together cannot exceed what a
    // single one may use.
    std::size_t budget = kMaxKernCells;
    // Many lookups may point at one subtable; reading it again could never
    // change an answer, since the first copy already decides or passes.
    std::set<const std::uint8_t*> seen;
    auto push = [&](Bytes st) {
        if (seen.insert(st.data()).second) push_pairpos(st, out, budget);
    };
    for (std::uint16_t index : indices) {
        if (index >= *lookup_count) continue;
        const std::uint16_t off = *sfnt::u16_at(*lookups, 2 + 2 * std::size_t{index});
        if (off == 0 || off >= lookups->size()) continue;
        const Bytes lookup = lookups->subspan(off);
        auto type = sfnt::u16_at(lookup, 0);
        auto count = sfnt::u16_at(lookup, 4);
        if (!type || !count || *count == 0 || !sfnt::fits(lookup.size(), 6, 2 * std::size_t{*count}))
            continue;
        // Type 2 is pair adjustment; type 9 is an extension that wraps a subtable of another type.
        if (*type != 2 && *type != 9) continue;
        for (std::size_t s = 0; s < *count; ++s) {
            const std::uint16_t st_off = *sfnt::u16_at(lookup, 6 + 2 * s);
            if (st_off == 0 || st_off >= lookup.size()) continue;
            const Bytes st = lookup.subspan(st_off);
            if (*type == 2) {
                push(st);
                continue;
            }
            // An extension gives the real type and a 32-bit offset counted from its own start,
            // which lets the wrapped subtable lie beyond the reach of 16-bit offsets. Only wrapped
            // pair adjustment is used.
            auto ext_type = sfnt::u16_at(st, 2);
            auto ext_off = sfnt::u32_at(st, 4);
            if (!ext_type || !ext_off || *ext_type != 2 || *ext_off == 0 || *ext_off >= st.size()) continue;
            push(st.subspan(*ext_off));
        }
    }
    return out;
}

// Horizontal format-0 pairs of the 'kern' table, as one pair map.
std::optional<Pairs> read_kern_table(Bytes k) {
    auto version16 = sfnt::u16_at(k, 0);
    if (!version16) return std::nullopt;
    // Two header layouts exist. Version 0 has a 16-bit subtable count and 6-byte subtable headers.
    // Apple's version 1.0 reads as 1 followed by 0, then has a 32-bit count and 8-byte headers.
    const bool apple = *version16 == 1;
    std::uint64_t n = 0;
    std::size_t at = 0;
    if (*version16 == 0) {
        auto c = sfnt::u16_at(k, 2);
        if (!c) return std::nullopt;
        n = *c, at = 4;
    } else if (apple && sfnt::u16_at(k, 2) == 0) {
        auto c = sfnt::u32_at(k, 4);
        if (!c) return std::nullopt;
        n = *c, at = 8;
    } else {
        return std::nullopt;
    }
    const std::size_t header = apple ? 8 : 6;
    Pairs pairs;
    std::size_t budget = kMaxKernCells;
    for (std::uint64_t i = 0; i < n && sfnt::fits(k.size(), at, header); ++i) {
        std::uint64_t length = 0;
        std::uint16_t format = 0;
        bool counts = false;
        if (apple) {
            length = *sfnt::u32_at(k, at);
            const std::uint16_t coverage = *sfnt::u16_at(k, at + 4);
            format = coverage & 0xFF;
            // Any of the top three bits marks vertical, cross-stream or variation kerning, none of
            // which is plain horizontal kerning.
            counts = (coverage & 0xE000) == 0;
        } else {
            length = *sfnt::u16_at(k, at + 2);
            const std::uint16_t coverage = *sfnt::u16_at(k, at + 4);
            format = coverage >> 8;
            // Bit 0 must be set for horizontal and bit 2 clear, as it marks cross-stream kerning.
            // Here the format is in the high byte, in the Apple layout in the low one.
            counts = (coverage & 0x1) != 0 && (coverage & 0x4) == 0;
        }
        if (counts && format == 0) {
            const std::size_t body = at + header;
            const std::size_t declared = sfnt::u16_at(k, body).value_or(0);
            // The 16-bit length of large subtables wraps, so the pair count
            // decides, bounded by the bytes present.
            const std::size_t present = k.size() > body + 8 ? (k.size() - body - 8) / 6 : 0;
            // With the body at byte 10 of a 36-byte table, (36 − 10 − 8) / 6 = 3 pairs are
            // present, so a declared count of 5 is cut to 3.
            const std::size_t pairs_n = std::min(declared, present);
            for (std::size_t p = 0; p < pairs_n && budget > 0; ++p) {
                const std::size_t r = body + 8 + 6 * p;
                const std::int16_t amount = *sfnt::i16_at(k, r + 4);
                if (amount == 0) continue;
                const std::uint32_t key = (std::uint32_t{*sfnt::u16_at(k, r)} << 16) | *sfnt::u16_at(k, r + 2);
                // Only a new key lowers the budget, since a repeated pair takes no further room.
                if (pairs.map.insert_or_assign(key, amount).second) --budget;
            }
        }
        // A length shorter than the header cannot lead to a next subtable; a length of 0 would
        // read the same one again up to n times.
        if (length < header) break;
        // Capping the step at the table size keeps the sum from overflowing, and a step that long
        // still ends the loop.
        at += static_cast<std::size_t>(std::min<std::uint64_t>(length, k.size()));
    }
    return pairs;
}

constexpr std::size_t kHeadMinBytes = 54;

}  // namespace

// Returns null when the font cannot be opened, when "head" is missing or short, and when neither
// table gives any kerning.
std::shared_ptr<const KernMap> build(std::span<const std::uint8_t> font, std::uint32_t face_index) {
    auto dir = sfnt::Directory::open(font, face_index);
    if (!dir) return nullptr;
    auto head = dir->table(sfnt::tag("head"));
    if (!head || head->size() < kHeadMinBytes) return nullptr;
    auto map = std::make_shared<KernMap>();
    map->units_per_em = *sfnt::u16_at(*head, 18);
    if (auto gpos = dir->table(sfnt::tag("GPOS"))) map->subtables = read_gpos(*gpos);
    // The 'kern' table is a fallback and never a supplement: one usable GPOS subtable is enough to
    // leave it unread.
    if (map->subtables.empty())
        if (auto k = dir->table(sfnt::tag("kern")))
            if (auto pairs = read_kern_table(*k); pairs && !pairs->map.empty())
                map->subtables.emplace_back(std::move(*pairs));
    if (map->subtables.empty()) return nullptr;
    return map;
}

namespace {

using Key = std::pair<std::uint64_t, std::uint32_t>;

// The maps of the faces used most recently. A handle's id is never given to another, so the
// entry of a font whose bytes are gone can never be asked for again and is dropped; the bound
// keeps a session that opens many fonts, all still alive, from piling up maps.
constexpr std::size_t kMaxKernMaps = 64;

// The weak pointer tells whether the font's bytes are still alive without keeping them alive. A
// null map is a valid entry: it records that the face has no kerning, so the face is not parsed
// again.
struct Entry {
    Key key;
    std::weak_ptr<const std::vector<std::uint8_t>> bytes;
    std::shared_ptr<const KernMap> map;
};

struct Cache {
    std::mutex mu;
    std::list<Entry> lru;  // most recent first

    // The caller must hold mu.
    void prune() {
        lru.remove_if([](const Entry& e) { return e.bytes.expired(); });
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

struct Last {
    Key key;
    std::shared_ptr<const KernMap> map;
};
// Spares the lock while a thread keeps asking for the same face. It holds a strong reference, so a
// map can outlive its cache entry until the thread looks up another face.
thread_local std::optional<Last> LAST;

}  // namespace

std::shared_ptr<const KernMap> map_for(const text::FontData& font) {
    const Key key{font.id, font.index};
    // A hit here leaves the shared list alone, so it does not count as a use in the order of
    // eviction.
    if (LAST && LAST->key == key) return LAST->map;
    auto& c = cache();
    // Two levels of absence: an empty optional means the face is not cached, a null pointer inside
    // it means the face is known to have no kerning.
    std::optional<std::shared_ptr<const KernMap>> found;
    {
        std::lock_guard lock(c.mu);
        for (auto it = c.lru.begin(); it != c.lru.end(); ++it)
            if (it->key == key) {
                // splice relinks the node without copying it, and the iterator stays valid for the
                // read that follows.
                c.lru.splice(c.lru.begin(), c.lru, it);
                found = it->map;
                break;
            }
    }
    if (!found) {
        // Building happens outside the lock so that parsing one font does not hold up lookups of
        // others. Two threads may then build the same face, and the later insertion replaces the
        // earlier one.
        found = build(font.data(), font.index);
        std::lock_guard lock(c.mu);
        // Dead entries go first, so they do not push a live face out at the size limit.
        c.prune();
        // Another thread may have built it meanwhile: one entry per key.
        c.lru.remove_if([&](const Entry& e) { return e.key == key; });
        c.lru.push_front(Entry{key, font.bytes, *found});
        // Each insertion adds one entry, so dropping the least recently used one is enough to
        // return to the limit.
        if (c.lru.size() > kMaxKernMaps) c.lru.pop_back();
    }
    LAST = Last{key, *found};
    return *found;
}

// Prunes before counting, so faces whose bytes are gone are left out. Entries that record a face
// without kerning are counted.
std::size_t cached_maps() {
    auto& c = cache();
    std::lock_guard lock(c.mu);
    c.prune();
    return c.lru.size();
}

}  // namespace kern
