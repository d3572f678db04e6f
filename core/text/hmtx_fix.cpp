/*
 * Writes new sfnt font files out of existing ones by copying or replacing whole tables.
 * strip_bitmap_tables and extract_face pick the records of one face and pass them to write_face,
 * which lays the tables out in directory order. rebuild_hmtx works on a single-face file: it
 * expands the metrics, edits them, swaps in the tables that depend on them and lays the data out
 * in the order of the input's offsets. Both routes pad tables to four bytes and take directory
 * checksums from table_checksum. The input is only read, and a failed check gives nullopt instead
 * of a partial font.
 */
#include "text/hmtx_fix.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/numeric.h"
#include "text/sfnt.h"

namespace hmtx_fix {

namespace {

constexpr sfnt::Tag kBitmapTags[] = {sfnt::tag("EBLC"), sfnt::tag("EBDT"), sfnt::tag("bloc"),
                                     sfnt::tag("bdat")};
constexpr sfnt::Tag kOutlineTags[] = {sfnt::tag("glyf"), sfnt::tag("CFF "), sfnt::tag("CFF2")};

bool is_bitmap(const sfnt::Tag& t) {
    return std::find(std::begin(kBitmapTags), std::end(kBitmapTags), t) != std::end(kBitmapTags);
}
bool is_outline(const sfnt::Tag& t) {
    return std::find(std::begin(kOutlineTags), std::end(kOutlineTags), t) != std::end(kOutlineTags);
}

// Numbers in an sfnt file are big-endian, whatever the host; out must already reach past the last
// byte written.
void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
    out[at] = static_cast<std::uint8_t>(v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(v);
}
void put32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// Rounds up to a multiple of four: 5 gives 8 and 8 stays 8. In 64 bits a table length near the
// 32-bit limit cannot wrap.
constexpr std::uint64_t pad4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

}  // namespace

std::uint32_t table_checksum(std::span<const std::uint8_t> data) {
    std::uint32_t sum = 0;
    std::size_t i = 0;
    // Fonts of a megabyte are summed on every repair: whole words, byte-swapped.
    for (; i + 4 <= data.size(); i += 4) {
        std::uint32_t w;
        // Copied rather than read through a pointer cast, because the data may start at an
        // unaligned address.
        std::memcpy(&w, data.data() + i, 4);
        if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap32(w);
        sum += w;
    }
    std::uint32_t last = 0;
    // The one to three bytes left over fill the word from its top: 01 02 becomes 0x01020000. With
    // none left, last stays 0.
    for (std::size_t k = 0; i + k < data.size(); ++k) last |= std::uint32_t{data[i + k]} << (24 - 8 * k);
    return sum + last;
}

namespace {

// A single-face sfnt holding the kept tables of a face, in their directory order.
std::optional<std::vector<std::uint8_t>> write_face(std::span<const std::uint8_t> data, const sfnt::Directory& dir,
                                                    const std::vector<sfnt::TableRecord>& kept) {
    // A hostile directory can point many records at the same large range, which
    // would multiply the output size; the tables of a real face never hold more
    // bytes than the file they come from.
    std::uint64_t total = 0;
    for (const auto& rec : kept) {
        // The subspan calls further down rely on this test, so one table outside the data ends the
        // whole copy.
        if (!sfnt::fits(data.size(), rec.offset, rec.length)) return std::nullopt;
        total += rec.length;
    }
    if (total > data.size()) return std::nullopt;

    const auto k = static_cast<std::uint16_t>(kept.size());
    // Binary-search hints of the offset table: the floor of log2 of the table count, 16 times that
    // power of two, and the rest of the record bytes. Ten tables give 3, 128 and 160 - 128 = 32.
    // Zero is handled apart because it has no highest bit.
    const std::uint16_t entry_selector =
        k == 0 ? 0 : static_cast<std::uint16_t>(std::min<unsigned>(std::bit_width(unsigned{k}) - 1, 15u));
    const std::uint16_t search_range = static_cast<std::uint16_t>(16u << entry_selector);
    const std::uint16_t range_shift = static_cast<std::uint16_t>(16u * k - search_range);

    std::uint64_t size = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * std::uint64_t{k};
    for (const auto& rec : kept) size += pad4(rec.length);
    // Zero-filled, so the padding after each table needs no writing of its own.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);

    const auto version = dir.sfnt_version();
    std::copy(version.begin(), version.end(), out.begin());
    put16(out, 4, k);
    put16(out, 6, search_range);
    put16(out, 8, entry_selector);
    put16(out, 10, range_shift);

    // The first table starts right after the directory; adding padded lengths keeps each start a
    // multiple of four.
    std::size_t at = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * k;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto& rec = kept[i];
        const auto src = data.subspan(rec.offset, rec.length);
        std::copy(src.begin(), src.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        const std::size_t r = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * i;
        std::copy(rec.tag.begin(), rec.tag.end(), out.begin() + static_cast<std::ptrdiff_t>(r));
        // Taken from the source bytes rather than copied from the old record, whose checksum may
        // not match them.
        put32(out, r + 4, table_checksum(src));
        put32(out, r + 8, static_cast<std::uint32_t>(at));
        put32(out, r + 12, rec.length);
        at += static_cast<std::size_t>(pad4(rec.length));
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> strip_bitmap_tables(std::span<const std::uint8_t> data,
                                                             std::uint32_t face_index) {
    if (data.size() <= 3) return std::nullopt;
    auto dir = sfnt::Directory::open(data, face_index);
    if (!dir) return std::nullopt;

    bool any_bitmap = false, any_outline = false;
    std::vector<sfnt::TableRecord> kept;
    kept.reserve(dir->num_tables());
    for (std::size_t i = 0; i < dir->num_tables(); ++i) {
        const auto rec = dir->record(i);
        if (is_bitmap(rec.tag)) {
            any_bitmap = true;
            continue;
        }
        any_outline = any_outline || is_outline(rec.tag);
        kept.push_back(rec);
    }
    // A face that has only bitmaps keeps them, since removing them could leave it nothing to draw.
    if (!any_bitmap || !any_outline) return std::nullopt;
    return write_face(data, *dir, kept);
}

std::optional<std::vector<std::uint8_t>> extract_face(std::span<const std::uint8_t> data, std::uint32_t face_index) {
    auto dir = sfnt::Directory::open(data, face_index);
    if (!dir) return std::nullopt;
    std::vector<sfnt::TableRecord> kept;
    kept.reserve(dir->num_tables());
    // Nothing is filtered, so even a face that already stands alone is written afresh.
    for (std::size_t i = 0; i < dir->num_tables(); ++i) kept.push_back(dir->record(i));
    return write_face(data, *dir, kept);
}

}  // namespace hmtx_fix

// ---- metrics from the PDF ------------------------------------------------------------

namespace hmtx_fix {

namespace {

// Thousandths of the em become font units: a width of 500 at 2048 units per em gives 1024.
std::uint16_t units_of(double width, std::uint16_t upem) {
    return numeric::saturating_round<std::uint16_t>(width / 1000.0 * upem);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> rebuild_hmtx(std::span<const std::uint8_t> data,
                                                      const std::map<std::uint16_t, double>& widths,
                                                      const std::optional<SpaceRequest>& space,
                                                      std::span<const cff_wrap::CharPair> remap) {
    if (widths.empty() && !space && remap.empty()) return std::nullopt;
    // Six bytes make the table count at offset 4 readable, so the dereference below has a value.
    if (data.size() < 6 || sfnt::tag_at(data, 0) == sfnt::kCollectionTag) return std::nullopt;
    const std::uint16_t num_tables = *sfnt::u16_at(data, 4);
    // Once the whole directory is known to fit, the reads in the record loop cannot come back
    // empty.
    if (!sfnt::fits(data.size(), sfnt::kOffsetTableSize, sfnt::kTableRecordSize * std::uint64_t{num_tables}))
        return std::nullopt;
    std::vector<sfnt::TableRecord> records(num_tables);
    for (std::size_t i = 0; i < num_tables; ++i) {
        const std::size_t at = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * i;
        records[i] = {*sfnt::tag_at(data, at), *sfnt::u32_at(data, at + 4), *sfnt::u32_at(data, at + 8),
                      *sfnt::u32_at(data, at + 12)};
    }
    // The first record of a tag; its table only when it lies inside the data.
    auto index_of = [&](const char(&t)[5]) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < records.size(); ++i)
            if (records[i].tag == sfnt::tag(t)) return i;
        return std::nullopt;
    };
    auto table = [&](std::optional<std::size_t> i) -> std::optional<std::span<const std::uint8_t>> {
        if (!i) return std::nullopt;
        return sfnt::slice(data, records[*i].offset, records[*i].length);
    };
    const auto head_i = index_of("head"), maxp_i = index_of("maxp"), hhea_i = index_of("hhea"),
               hmtx_i = index_of("hmtx"), loca_i = index_of("loca"), cmap_i = index_of("cmap");
    const auto head = table(head_i), maxp = table(maxp_i), hhea = table(hhea_i), hmtx = table(hmtx_i);
    // Each minimum covers the last field read from the table: units per em at byte 18 of "head",
    // the glyph count at 4 of "maxp", the count of long metrics at 34 of "hhea". "hmtx" needs no
    // minimum because its missing entries are read as 0.
    if (!head || head->size() < 20 || !maxp || maxp->size() < 6 || !hhea || hhea->size() < 36 || !hmtx)
        return std::nullopt;
    const std::uint16_t upem = *sfnt::u16_at(*head, 18);
    const std::uint16_t glyphs = *sfnt::u16_at(*maxp, 4);
    const std::uint16_t long_metrics = *sfnt::u16_at(*hhea, 34);

    // The current metrics, every glyph written out.
    const std::size_t n = std::max<std::size_t>(1, std::min(glyphs, long_metrics));
    std::vector<std::uint16_t> advances(glyphs);
    std::vector<std::int16_t> lsbs(glyphs);
    // The first n glyphs have four bytes each, advance then left side bearing; the others have
    // only a two-byte bearing and share the last advance. With n = 3, the bearing of glyph 5 lies
    // at 4 * 3 + 2 * 2 = 16.
    for (std::size_t i = 0; i < glyphs; ++i) {
        if (i < n) {
            advances[i] = sfnt::u16_at(*hmtx, 4 * i).value_or(0);
            lsbs[i] = sfnt::i16_at(*hmtx, 4 * i + 2).value_or(0);
        } else {
            // Needs n to be at least 1, which the max above ensures; entry n - 1 is filled by the
            // time it is read.
            advances[i] = advances[n - 1];
            lsbs[i] = sfnt::i16_at(*hmtx, 4 * n + 2 * (i - n)).value_or(0);
        }
    }
    // Applied after the expansion, so a new width for glyph n - 1 does not spread to the glyphs
    // that shared its advance.
    for (const auto& [glyph, width] : widths)
        if (glyph < glyphs) advances[glyph] = units_of(width, upem);

    std::optional<std::vector<std::uint8_t>> new_cmap, new_loca;
    // The count after adding must fit in 16 bits. A font already at 65535 glyphs gets no space,
    // but its widths and remap still apply.
    if (space && glyphs < 65535) {
        // Glyph ids start at 0, so the old count is the id of the appended glyph.
        const auto added = glyphs;
        advances.push_back(units_of(space->width, upem));
        lsbs.push_back(0);
        std::vector<cff_wrap::CharPair> pairs;
        const std::span<const cff_wrap::CharPair> kept = remap.empty() ? std::span(space->pairs) : remap;
        pairs.reserve(kept.size() + 1);
        bool space_added = false;
        // Drops any old mapping of U+0020 and puts the new one before the first higher code point,
        // which keeps the order ascending: 0x1F, 0x20, 0x41 becomes 0x1F, the added glyph at 0x20,
        // 0x41.
        for (const auto& p : kept) {
            if (p.code_point == 0x20) continue;
            if (!space_added && p.code_point > 0x20) {
                pairs.push_back({0x20, added});
                space_added = true;
            }
            pairs.push_back(p);
        }
        // Reached when no code point lies above the space, as with an empty map; the pair then
        // goes last.
        if (!space_added) pairs.push_back({0x20, added});
        cff_wrap::settle(pairs);
        new_cmap = cff_wrap::cmap(pairs);
        if (loca_i) {
            const auto loca = table(loca_i);
            if (!loca || head->size() < 52) return std::nullopt;
            // The format field at byte 50 of "head" sets the entry size: 0 means two-byte offsets,
            // other values four-byte ones.
            const std::size_t entry = *sfnt::i16_at(*head, 50) == 0 ? 2 : 4;
            if (loca->size() < entry) return std::nullopt;
            new_loca.emplace(loca->begin(), loca->end());
            // "loca" has one entry more than there are glyphs, and a glyph's length is the
            // difference of two neighbours. Repeating the last entry, say 160 after 160, makes the
            // added glyph zero bytes long.
            new_loca->insert(new_loca->end(), loca->end() - static_cast<std::ptrdiff_t>(entry), loca->end());
        }
    }
    // The space branch has already merged remap into its map, so this runs only when that branch
    // was skipped.
    if (!new_cmap && !remap.empty()) new_cmap = cff_wrap::cmap(remap);
    const auto count = static_cast<std::uint32_t>(advances.size());

    std::vector<std::uint8_t> new_hmtx(4 * std::size_t{count});
    for (std::size_t i = 0; i < count; ++i) {
        put16(new_hmtx, 4 * i, advances[i]);
        put16(new_hmtx, 4 * i + 2, static_cast<std::uint16_t>(lsbs[i]));
    }
    std::vector<std::uint8_t> new_hhea(hhea->begin(), hhea->end());
    // Long metrics now cover each glyph, so this count, the one in "maxp" and the length of the
    // new "hmtx" must stay equal.
    put16(new_hhea, 34, static_cast<std::uint16_t>(count));
    std::vector<std::uint8_t> new_maxp(maxp->begin(), maxp->end());
    put16(new_maxp, 4, static_cast<std::uint16_t>(count));
    std::vector<std::uint8_t> new_head(head->begin(), head->end());
    // The whole-file checksum adjustment has to be zero while sums are taken; its real value is
    // written at the very end.
    put32(new_head, 8, 0);

    // Each record's new data; the others are copied, and a hostile directory whose records
    // overlap must not multiply the output.
    std::vector<std::span<const std::uint8_t>> out_data(records.size());
    std::uint64_t copied = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // An index that was not found is an empty optional and equals no i. A second record with
        // the same tag is not replaced but copied like the others. The spans view local vectors,
        // which live until the output is written.
        if (i == hmtx_i) out_data[i] = new_hmtx;
        else if (i == hhea_i) out_data[i] = new_hhea;
        else if (i == maxp_i) out_data[i] = new_maxp;
        else if (i == head_i) out_data[i] = new_head;
        else if (new_cmap && i == cmap_i) out_data[i] = *new_cmap;
        else if (new_loca && i == loca_i) out_data[i] = *new_loca;
        else {
            const auto t = table(i);
            if (!t) return std::nullopt;
            // Only copied tables count towards the limit; the rebuilt ones are bounded by the
            // 16-bit glyph count or made once.
            copied += t->size();
            out_data[i] = *t;
        }
    }
    if (copied > data.size()) return std::nullopt;

    // Data in the order of the input's offsets, records in their places.
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Offsets 900, 300, 600 give the order 1, 2, 0. Records with equal offsets stay in directory
    // order because the sort is stable.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return records[a].offset < records[b].offset; });
    std::uint64_t size = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * std::uint64_t{num_tables};
    for (const auto& d : out_data) size += pad4(d.size());
    std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
    // The offset table can be kept as it is, since the number of records, and so its search hints,
    // does not change.
    std::copy(data.begin(), data.begin() + 12, out.begin());
    std::size_t at = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * std::size_t{num_tables};
    std::size_t head_at = 0;
    std::uint32_t file_sum = 0;  // the tables' sums, each padded to whole words, plus the directory's
    for (const std::size_t i : order) {
        const auto d = out_data[i];
        std::copy(d.begin(), d.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        // The record's place follows its index in the input while at follows the data order, so
        // the directory keeps its tag order.
        const std::size_t r = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * i;
        std::copy(records[i].tag.begin(), records[i].tag.end(), out.begin() + static_cast<std::ptrdiff_t>(r));
        const std::uint32_t sum = table_checksum(d);
        // Each sum already counts the tail as zero-padded, so adding them equals summing the
        // padded file word by word.
        file_sum += sum;
        put32(out, r + 4, sum);
        put32(out, r + 8, static_cast<std::uint32_t>(at));
        put32(out, r + 12, static_cast<std::uint32_t>(d.size()));
        if (i == head_i) head_at = at;
        at += static_cast<std::size_t>(pad4(d.size()));
    }
    const std::size_t directory = sfnt::kOffsetTableSize + sfnt::kTableRecordSize * std::size_t{num_tables};
    // Must come after the loop, when the directory records have their final checksums, offsets and
    // lengths.
    file_sum += table_checksum(std::span(out).first(directory));
    // Unsigned wrap-around is intended: with this value in place, the words of the whole file add
    // up to 0xB1B0AFBA. The directory checksum of "head" stays the one taken with the field at
    // zero, as the format defines it.
    put32(out, head_at + 8, 0xB1B0AFBAu - file_sum);
    return out;
}

}  // namespace hmtx_fix
