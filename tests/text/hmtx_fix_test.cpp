/*
 * Checks the three operations of hmtx_fix that write a new font from an old one: dropping bitmap
 * tables, taking one face out of a collection, and rebuilding the horizontal metrics with an
 * optional space glyph. Inputs are assembled from font_builder recipes or written byte by byte,
 * and the results are read back through sfnt::Directory and the text reader. Each operation
 * returns an empty result when it cannot proceed, and the tests cover those refusals beside the
 * successful paths.
 */
#include "text/hmtx_fix.h"

#include <gtest/gtest.h>

#include "font_builder.h"
#include <map>

#include "text/sfnt.h"
#include "text/text.h"

using namespace fontfix;

namespace {

// The extra tables have lengths such as 37, 21 and 10, which are no multiples of 4, so the padding
// between tables matters. The result has 14 tables, two of them bitmap tables.
std::vector<Table> outline_and_bitmap_tables() {
    FontRecipe s;
    s.glyphs = basic_glyphs();
    s.cap_height = 700;
    s.name = "Strip Me";
    s.extra = {{"EBDT", Bytes(37, 0xAB)}, {"EBLC", Bytes(21, 0xCD)}, {"GPOS", Bytes(10, 0)},
               {"kern", Bytes(4, 0)}};
    return font_tables(s);
}

}  // namespace

TEST(StripBitmapTables, RebuildsDirectoryWithoutBitmapTables) {
    const auto input_tables = outline_and_bitmap_tables();
    const Bytes input = build_sfnt(input_tables);
    const auto out = hmtx_fix::strip_bitmap_tables(input, 0);
    ASSERT_TRUE(out);

    auto dir = sfnt::Directory::open(*out, 0);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->num_tables(), 12);
    // For 12 tables the largest power of two is 8: 8 · 16 = 128 is the search range, log2 of 8 is
    // 3, and 12 · 16 − 128 = 64 is the range shift.
    EXPECT_EQ(sfnt::u16_at(*out, 6), 128);  // search range
    EXPECT_EQ(sfnt::u16_at(*out, 8), 3);    // entry selector
    EXPECT_EQ(sfnt::u16_at(*out, 10), 64);  // range shift
    EXPECT_EQ(dir->sfnt_version(), (sfnt::Tag{0, 1, 0, 0}));
    EXPECT_FALSE(dir->has(sfnt::tag("EBDT")));
    EXPECT_FALSE(dir->has(sfnt::tag("EBLC")));

    // Every kept table is there with its data, a correct checksum, in input
    // order, 4-aligned after the directory.
    std::size_t i = 0;
    // The first table follows the 12-byte header and twelve 16-byte records, at 204.
    std::uint32_t expect_offset = 12 + 16 * 12;
    for (const auto& [tag, data] : input_tables) {
        if (tag == "EBDT" || tag == "EBLC") continue;
        const auto rec = dir->record(i++);
        EXPECT_EQ(std::string(rec.tag.begin(), rec.tag.end()), tag);
        EXPECT_EQ(rec.offset, expect_offset) << tag;
        EXPECT_EQ(rec.length, data.size()) << tag;
        auto got = dir->table(rec.tag);
        ASSERT_TRUE(got) << tag;
        // This comparison includes head, so stripping must leave the checksum adjustment inside it
        // as it was.
        EXPECT_TRUE(std::equal(got->begin(), got->end(), data.begin(), data.end())) << tag;
        EXPECT_EQ(rec.checksum, hmtx_fix::table_checksum(data)) << tag;
        // Rounds the length up to a multiple of 4: the 10 bytes of GPOS take 12. The unpadded
        // length stays in the record.
        expect_offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t{3});
    }
    // The last table is padded as well, and nothing follows it.
    EXPECT_EQ(out->size(), expect_offset);
}

// An empty result means either that there is nothing to strip or that the input cannot be used; a
// caller can't tell the two apart.
TEST(StripBitmapTables, NothingToDoOrNothingPossible) {
    FontRecipe plain;
    plain.glyphs = basic_glyphs();
    const Bytes no_bitmaps = build_font(plain);

    std::vector<Table> bitmap_only = {{"EBDT", Bytes(8, 1)}, {"EBLC", Bytes(8, 2)}, {"head", Bytes(54, 0)}};
    Bytes truncated = build_sfnt(outline_and_bitmap_tables());
    // Leaves 92 bytes, while the header still announces 14 records, which need 236.
    truncated.resize(12 + 16 * 5);  // directory cut short
    Bytes table_past_end = build_sfnt(outline_and_bitmap_tables());
    table_past_end.resize(table_past_end.size() - 40);

    struct Case {
        const char* what;
        Bytes data;
        std::uint32_t index;
    } cases[] = {
        {"no bitmap tables", no_bitmaps, 0},
        {"bitmap tables but no outlines", build_sfnt(bitmap_only), 0},
        {"too short", Bytes{0, 1, 0}, 0},
        {"directory runs past the data", truncated, 0},
        {"a kept table runs past the data", table_past_end, 0},
        {"face index of a single-face file", build_sfnt(outline_and_bitmap_tables()), 1},
        {"empty", Bytes{}, 0},
    };
    for (const auto& c : cases) EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(c.data, c.index)) << c.what;
}

TEST(StripBitmapTables, CollectionMemberBecomesStandaloneFont) {
    FontRecipe a;
    a.glyphs = basic_glyphs();
    a.name = "Member Zero";
    a.extra = {{"EBDT", Bytes(8, 1)}, {"EBLC", Bytes(8, 2)}};
    FontRecipe b = a;
    // The two members differ only in their name, so the name table proves which one was taken.
    b.name = "Member One";
    const Bytes ttc = build_collection({font_tables(a), font_tables(b)});

    const auto out = hmtx_fix::strip_bitmap_tables(ttc, 1);
    ASSERT_TRUE(out);
    EXPECT_NE(sfnt::tag_at(*out, 0), sfnt::kCollectionTag);
    auto dir = sfnt::Directory::open(*out, 0);
    ASSERT_TRUE(dir);
    auto name = dir->table(sfnt::tag("name"));
    ASSERT_TRUE(name);
    const auto one = name_table({{3, 4, utf16be(u"Member One")}});
    EXPECT_TRUE(std::equal(name->begin(), name->end(), one.begin(), one.end()));
    EXPECT_FALSE(dir->has(sfnt::tag("EBLC")));

    EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(ttc, 2));

    // A member offset pointing back at the collection header is no face, even
    // when the header bytes read as a directory with bitmap and outline tables
    // (the result would claim to be a collection).
    Bytes looped = {'t', 't', 'c', 'f', 0, 2, 0, 0};  // read as a directory: 2 tables
    be32(looped, 4);                                   // members
    for (char c : std::string("EBDT")) looped.push_back(static_cast<std::uint8_t>(c));
    be32(looped, 0);   // member 1 starts at the header
    be32(looped, 44);  // the "EBDT" record's offset and length
    be32(looped, 4);
    for (char c : std::string("glyf")) looped.push_back(static_cast<std::uint8_t>(c));
    be32(looped, 0);
    be32(looped, 48);
    be32(looped, 4);
    // The header and two records end at 12 + 32 = 44. The filling supplies the 4 data bytes at 44
    // and the 4 at 48 that the records name, so the refusal can't come from a range check on the
    // tables.
    looped.resize(52, 0x11);
    EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(looped, 1));
    // 14 bytes hold the 12-byte collection header but only half of the first member's offset.
    Bytes short_header(ttc.begin(), ttc.begin() + 14);
    EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(short_header, 0));
}

// Many directory records pointing at the same large table would make the
// output many times larger than the input.
TEST(StripBitmapTables, RefusesDirectoryThatRepeatsOneTable) {
    const std::size_t big = 64 * 1024;
    std::vector<Table> tables = {{"EBDT", Bytes(4, 0)}, {"glyf", Bytes(big, 7)}};
    Bytes font = build_sfnt(tables);
    // Rewrite the directory so that 200 records all name the glyf data.
    const std::uint32_t glyf_offset = *sfnt::u32_at(font, 12 + 16 + 8);
    // The new directory has 201 records: one bitmap table, so that there is something to strip,
    // and 200 naming the same 64 KiB. Copying each would turn about 67 KiB of input into 12.5 MiB
    // of output.
    Bytes hostile;
    be32(hostile, 0x00010000);
    be16(hostile, 201);
    be16(hostile, 0);
    be16(hostile, 0);
    be16(hostile, 0);
    for (const char* t : {"EBDT"}) {
        for (int k = 0; k < 4; ++k) hostile.push_back(static_cast<std::uint8_t>(t[k]));
        be32(hostile, 0);
        be32(hostile, 0);
        be32(hostile, 4);
    }
    // The old directory had 2 records and the new one has 201, so the data moves back by 199
    // records, or 3,184 bytes. The glyf data goes from 48 to 3,232.
    const std::uint32_t shift = 16 * 199;
    for (int i = 0; i < 200; ++i) {
        for (char c : std::string("glyf")) hostile.push_back(static_cast<std::uint8_t>(c));
        be32(hostile, 0);
        be32(hostile, glyf_offset + shift);
        be32(hostile, static_cast<std::uint32_t>(big));
    }
    // Copies only the table data, which starts after the old header and its two records of 32
    // bytes.
    hostile.insert(hostile.end(), font.begin() + 12 + 32, font.end());
    // Makes sure that the repeated table lies inside the data, so that the refusal is due to the
    // repetition and not to a range check.
    ASSERT_TRUE(sfnt::fits(hostile.size(), glyf_offset + shift, big));
    EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(hostile, 0));
}

// The checksum adds big-endian 32-bit words modulo 2^32. The lone byte 0x80 counts as 0x80000000,
// and 0xFFFFFFFF + 2 wraps to 1.
TEST(TableChecksum, PadsLastWordWithZeros) {
    EXPECT_EQ(hmtx_fix::table_checksum(Bytes{}), 0u);
    EXPECT_EQ(hmtx_fix::table_checksum(Bytes{0, 0, 0, 1, 0x80}), 0x80000001u);
    EXPECT_EQ(hmtx_fix::table_checksum(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}), 1u);
}

TEST(ExtractFace, CollectionMemberBecomesAFontOfItsOwn) {
    FontRecipe a, b;
    // The members have different glyphs and names, so data taken from the wrong one would fail the
    // byte comparison below.
    a.glyphs = {{0, 600, false}, {'A', 500, false}};
    b.glyphs = basic_glyphs();
    b.name = "Second";
    const auto member = font_tables(b);
    const Bytes ttc = build_collection({font_tables(a), member});
    const auto out = hmtx_fix::extract_face(ttc, 1);
    ASSERT_TRUE(out);
    auto dir = sfnt::Directory::open(*out, 0);
    ASSERT_TRUE(dir);
    EXPECT_EQ(sfnt::tag_at(*out, 0), (sfnt::Tag{0, 1, 0, 0}));
    ASSERT_EQ(dir->num_tables(), member.size());
    // Records are compared by position, so the tables must also keep the member's order.
    for (std::size_t i = 0; i < member.size(); ++i) {
        const auto rec = dir->record(i);
        EXPECT_EQ(std::string(rec.tag.begin(), rec.tag.end()), member[i].first);
        auto got = dir->table(rec.tag);
        ASSERT_TRUE(got);
        EXPECT_TRUE(std::equal(got->begin(), got->end(), member[i].second.begin(), member[i].second.end()));
        EXPECT_EQ(rec.checksum, hmtx_fix::table_checksum(member[i].second));
    }
    // A single font is copied whole; faces that do not exist give nothing.
    EXPECT_TRUE(hmtx_fix::extract_face(build_font(a), 0));
    EXPECT_FALSE(hmtx_fix::extract_face(ttc, 2));
    EXPECT_FALSE(hmtx_fix::extract_face(build_font(a), 1));
    EXPECT_FALSE(hmtx_fix::extract_face(Bytes{'t', 't', 'c'}, 0));
}

// ---- rebuild_hmtx ------------------------------------------------------------------------------

namespace {

using Widths = std::map<std::uint16_t, double>;

// A font of `n` glyphs (glyph i advances 100 + i, left side bearing 50) mapping 'A' + i − 1 to
// glyph i, with no space.
FontRecipe lettered(std::size_t n, std::uint16_t upem = 1000) {
    FontRecipe s;
    s.upem = upem;
    s.glyphs.clear();
    for (std::size_t i = 0; i < n; ++i)
        s.glyphs.push_back({i == 0 ? char32_t{0} : char32_t(U'A' + i - 1), static_cast<std::uint16_t>(100 + i), false});
    return s;
}

// Returns a reference into the vector and adds an empty table when the tag is not there. Such an
// addition may move the elements, so a reference from an earlier call must not be kept across it.
Table& table_named(std::vector<Table>& tables, const std::string& tag) {
    for (auto& t : tables)
        if (t.first == tag) return t;
    tables.emplace_back(tag, Bytes{});
    return tables.back();
}

// What a rebuilt font says about its metrics.
struct Metrics {
    std::uint16_t glyphs = 0, long_metrics = 0;
    std::vector<std::pair<std::uint16_t, std::int16_t>> hmtx;  // advance, lsb
};
// Reads hmtx as 4-byte entries throughout, which is right only when each glyph has a long metric;
// the tests therefore check both counts as well. The font must have maxp, hhea and hmtx, since
// their tables are dereferenced without a check.
Metrics metrics_of(const Bytes& font) {
    Metrics m;
    const auto dir = sfnt::Directory::open(font, 0);
    // EXPECT and an early return, because ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_TRUE(dir);
    if (!dir) return m;
    m.glyphs = *sfnt::u16_at(*dir->table(sfnt::tag("maxp")), 4);
    m.long_metrics = *sfnt::u16_at(*dir->table(sfnt::tag("hhea")), 34);
    const auto hmtx = *dir->table(sfnt::tag("hmtx"));
    for (std::size_t i = 0; i + 4 <= hmtx.size(); i += 4) m.hmtx.emplace_back(*sfnt::u16_at(hmtx, i), *sfnt::i16_at(hmtx, i + 2));
    return m;
}

// Builds a request for a space of this width, with the character map the font should keep. Glyph
// ids are positions in the recipe, so the recipe must be the one the font was built from. Glyphs
// with code point 0 have no character and are left out: lettered(4) gives A, B and C as glyphs 1
// to 3.
hmtx_fix::SpaceRequest space_of(double width, const FontRecipe& s) {
    hmtx_fix::SpaceRequest r{width, {}};
    for (std::size_t i = 0; i < s.glyphs.size(); ++i)
        if (s.glyphs[i].cp) r.pairs.push_back({static_cast<std::uint32_t>(s.glyphs[i].cp), static_cast<std::uint16_t>(i)});
    return r;
}

}  // namespace

TEST(RebuildHmtx, AdvancesFromTheWidths) {
    struct Case {
        const char* name;
        std::uint16_t upem;
        Widths widths;
        std::vector<std::uint16_t> advances;  // every glyph after the rebuild
    };
    // Widths are in thousandths of an em: 500 at 2048 units gives 500 · 2048 / 1000 = 1024, and
    // 333.5 at 1000 units rounds to 334. Glyphs without a width keep their advance, and a width
    // for glyph 12 of a 4-glyph font is ignored without making the rebuild fail. With 0 units per
    // em the product is 0.
    const Case cases[] = {
        {"2048 units", 2048, {{1, 500.0}}, {100, 1024, 102, 103}},
        {"1000 units, several", 1000, {{0, 250.0}, {3, 333.5}}, {250, 101, 102, 334}},
        {"negative and huge widths clamp", 1000, {{1, -20.0}, {2, 1e9}}, {100, 0, 65535, 103}},
        {"glyph beyond the font", 1000, {{12, 700.0}}, {100, 101, 102, 103}},
        {"zero units per em", 0, {{1, 500.0}}, {100, 0, 102, 103}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = hmtx_fix::rebuild_hmtx(build_font(lettered(4, c.upem)), c.widths, std::nullopt);
        ASSERT_TRUE(out);
        const Metrics m = metrics_of(*out);
        EXPECT_EQ(m.glyphs, 4);
        EXPECT_EQ(m.long_metrics, 4);
        ASSERT_EQ(m.hmtx.size(), c.advances.size());
        for (std::size_t i = 0; i < c.advances.size(); ++i) {
            EXPECT_EQ(m.hmtx[i].first, c.advances[i]) << "glyph " << i;
            // The left side bearing stays at the 50 of the recipe; only advances are replaced.
            EXPECT_EQ(m.hmtx[i].second, 50) << "glyph " << i;
        }
    }
}

TEST(RebuildHmtx, ShortMetricsAreWrittenOutLong) {
    // G = 10, H = 3: glyphs 3 … 9 carry only their left side bearings.
    auto tables = font_tables(lettered(10));
    // The field at offset 34 of hhea says how many long metrics hmtx starts with, so it has to
    // match the table written below.
    set16(table_named(tables, "hhea").second, 34, 3);
    Bytes hmtx;
    for (int i = 0; i < 3; ++i) {
        be16(hmtx, 100 + i);
        be16(hmtx, 10 + i);
    }
    // Three long entries and seven bare bearings take 12 + 14 = 26 bytes; written out long, ten
    // glyphs take 40.
    for (int i = 3; i < 10; ++i) be16(hmtx, static_cast<std::uint16_t>(20 + i));
    table_named(tables, "hmtx").second = hmtx;
    const auto out = hmtx_fix::rebuild_hmtx(build_sfnt(tables), Widths{{1, 600.0}, {12, 800.0}}, std::nullopt);
    ASSERT_TRUE(out);
    const Metrics m = metrics_of(*out);
    EXPECT_EQ(m.glyphs, 10);
    EXPECT_EQ(m.long_metrics, 10);
    ASSERT_EQ(m.hmtx.size(), 10u);  // 40 bytes
    EXPECT_EQ(m.hmtx[1], (std::pair<std::uint16_t, std::int16_t>{600, 11}));
    // A glyph without its own advance uses the last long one, here the 102 of glyph 2, and keeps
    // its own bearing: glyph 3 becomes 102 and 23.
    for (int i = 3; i < 10; ++i) EXPECT_EQ(m.hmtx[i], (std::pair<std::uint16_t, std::int16_t>{102, std::int16_t(20 + i)}));
}

TEST(RebuildHmtx, SpaceRequestAddsAnEmptyGlyph) {
    for (const bool short_loca : {false, true}) {
        SCOPED_TRACE(short_loca ? "short loca" : "long loca");
        const FontRecipe recipe = lettered(10);
        auto tables = font_tables(recipe);
        if (short_loca) {
            // The field at offset 50 of head selects the loca format, with 0 for short. Both
            // tables must change together, or the offsets would be read with the wrong size.
            set16(table_named(tables, "head").second, 50, 0);
            const Bytes long_loca = table_named(tables, "loca").second;
            Bytes loca;
            // Short entries hold half the byte offset in 16 bits, so outlines have to start at
            // even offsets.
            for (std::size_t i = 0; i + 4 <= long_loca.size(); i += 4) be16(loca, *sfnt::u32_at(long_loca, i) / 2);
            table_named(tables, "loca").second = loca;
        }
        const Bytes input = build_sfnt(tables);
        const auto out = hmtx_fix::rebuild_hmtx(input, Widths{}, space_of(250, recipe));
        ASSERT_TRUE(out);
        const Metrics m = metrics_of(*out);
        // The input has glyphs 0 to 9, so the space becomes glyph 10 and the count rises to 11. At
        // 1000 units per em its width of 250 is also its advance.
        EXPECT_EQ(m.glyphs, 11);
        EXPECT_EQ(m.long_metrics, 11);
        ASSERT_EQ(m.hmtx.size(), 11u);
        EXPECT_EQ(m.hmtx[10], (std::pair<std::uint16_t, std::int16_t>{250, 0}));

        // The outline of glyph 10 is empty: its loca entry repeats the last one.
        const auto dir = sfnt::Directory::open(*out, 0);
        const auto in_dir = sfnt::Directory::open(input, 0);
        const auto loca = *dir->table(sfnt::tag("loca"));
        const auto old_loca = *in_dir->table(sfnt::tag("loca"));
        const std::size_t entry = short_loca ? 2 : 4;
        // loca has one entry more than there are glyphs, so a new glyph adds exactly one: 2 bytes
        // in the short format, 4 in the long one.
        ASSERT_EQ(loca.size(), old_loca.size() + entry);
        EXPECT_TRUE(std::equal(old_loca.begin(), old_loca.end(), loca.begin()));
        EXPECT_TRUE(std::equal(loca.end() - 2 * entry, loca.end() - entry, loca.end() - entry));

        // The font reader maps the space and the letters, and measures the space.
        const text::FontData fd = text::FontData::from_bytes(*out, 0);
        const auto mapped = text::map_characters(fd, "A B");
        ASSERT_TRUE(mapped);
        EXPECT_EQ(*mapped, (std::vector<std::pair<char32_t, std::uint32_t>>{{'A', 1}, {' ', 10}, {'B', 2}}));
        EXPECT_EQ(text::advance_units(fd, std::vector<std::uint32_t>{10, 1}), (std::vector<std::int32_t>{250, 101}));
    }
}

TEST(RebuildHmtx, ChecksumsAndTableOrder) {
    // Directory in tag order, data in the reverse order.
    const auto tables = font_tables(lettered(5));
    Bytes font;
    be32(font, 0x00010000);
    be16(font, static_cast<std::uint32_t>(tables.size()));
    // The three search fields are left at zero. The comparison of the first 12 bytes further down
    // expects them unchanged, whereas stripping computes them anew.
    for (int i = 0; i < 3; ++i) be16(font, 0);
    std::vector<std::uint32_t> offsets(tables.size());
    std::uint32_t at = static_cast<std::uint32_t>(12 + 16 * tables.size());
    // The offsets are worked out first because the directory comes before the data. The test k-- >
    // 0 compares before it subtracts, so the body sees size − 1 down to 0 without an unsigned
    // wrap.
    for (std::size_t k = tables.size(); k-- > 0;) {
        offsets[k] = at;
        at += static_cast<std::uint32_t>((tables[k].second.size() + 3) & ~std::size_t{3});
    }
    for (std::size_t k = 0; k < tables.size(); ++k) {
        for (char c : tables[k].first) font.push_back(static_cast<std::uint8_t>(c));
        // The input checksums are zero, so correct ones in the output must have been computed.
        be32(font, 0);
        be32(font, offsets[k]);
        be32(font, static_cast<std::uint32_t>(tables[k].second.size()));
    }
    // This has to follow the same reverse order and padding as the offset loop, or the records
    // would point at the wrong tables.
    for (std::size_t k = tables.size(); k-- > 0;) {
        append(font, tables[k].second);
        pad4(font);
    }
    const auto out = hmtx_fix::rebuild_hmtx(font, Widths{{2, 640.0}}, space_of(300, lettered(5)));
    ASSERT_TRUE(out);
    // The adjustment field in head is chosen so that the whole file sums to this constant of the
    // font format. It can only be set once the other bytes and checksums are final.
    EXPECT_EQ(hmtx_fix::table_checksum(*out), 0xB1B0AFBAu);
    EXPECT_TRUE(std::equal(font.begin(), font.begin() + 12, out->begin()));
    const auto dir = sfnt::Directory::open(*out, 0);
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir->num_tables(), tables.size());
    // Starts at the largest value so that the first record passes the comparison for falling
    // offsets.
    std::uint32_t last = UINT32_MAX;
    for (std::size_t k = 0; k < tables.size(); ++k) {
        const auto rec = dir->record(k);
        EXPECT_EQ(std::string(rec.tag.begin(), rec.tag.end()), tables[k].first);
        EXPECT_LT(rec.offset, last) << tables[k].first;  // data still in the reverse order
        EXPECT_EQ(rec.offset % 4, 0u);
        last = rec.offset;
        const auto data = *sfnt::slice(*out, rec.offset, rec.length);
        Bytes d(data.begin(), data.end());
        // The checksum of head is defined with its adjustment field, the 4 bytes at offset 8,
        // taken as zero. The field is filled in afterwards, so it has to be cleared before
        // comparing.
        if (tables[k].first == "head") set32(d, 8, 0);
        EXPECT_EQ(rec.checksum, hmtx_fix::table_checksum(d)) << tables[k].first;
        // Tables that need no change are carried over as they were.
        if (tables[k].first == "glyf" || tables[k].first == "post") {
            EXPECT_EQ(d, tables[k].second) << tables[k].first;
        }
    }
}

TEST(RebuildHmtx, NothingToDoOrNothingPossible) {
    const FontRecipe recipe = lettered(4);
    const Bytes font = build_font(recipe);
    auto without = [&](const std::string& tag) {
        auto t = font_tables(recipe);
        std::erase_if(t, [&](const Table& x) { return x.first == tag; });
        return build_sfnt(t);
    };
    // The table is resized before assembly, so the directory records the shorter length and the
    // font stays well formed except for the cut field.
    auto resized = [&](const std::string& tag, std::size_t n) {
        auto t = font_tables(recipe);
        table_named(t, tag).second.resize(n);
        return build_sfnt(t);
    };
    Bytes record_past_end = font;
    record_past_end.resize(12 + 16 * 3);
    Bytes table_past_end = font;
    // Byte 20 is the offset field of the first record. Only 2 bytes are left from the new offset
    // on, so the table runs past the end.
    set32(table_past_end, 12 + 8, static_cast<std::uint32_t>(font.size() - 2));  // first record's offset
    const Bytes ttc = build_collection({font_tables(recipe)});
    const Widths some{{1, 500.0}};
    const std::optional<hmtx_fix::SpaceRequest> space = space_of(250, recipe);
    struct Case {
        const char* name;
        Bytes data;
        Widths widths;
        std::optional<hmtx_fix::SpaceRequest> space;
    };
    // The short lengths each stop just before a needed field is complete: units per em ends at
    // byte 20 of head, the glyph count at byte 6 of maxp, the long metric count at byte 36 of
    // hhea. The loca format is at byte 50 of head and matters only when a space is requested.
    const Case cases[] = {
        {"no widths and no space request", font, {}, std::nullopt},
        {"a collection", ttc, some, space},
        {"too short", Bytes{0, 1, 0, 0, 0}, some, std::nullopt},
        {"records past the end", record_past_end, some, std::nullopt},
        {"a table past the end", table_past_end, some, std::nullopt},
        {"no head", without("head"), some, std::nullopt},
        {"short head", resized("head", 19), some, std::nullopt},
        {"no maxp", without("maxp"), some, std::nullopt},
        {"short maxp", resized("maxp", 5), some, std::nullopt},
        {"no hhea", without("hhea"), some, std::nullopt},
        {"short hhea", resized("hhea", 35), some, std::nullopt},
        {"no hmtx", without("hmtx"), some, std::nullopt},
        {"loca without its format in head", resized("head", 50), {}, space},
    };
    for (const Case& c : cases) EXPECT_FALSE(hmtx_fix::rebuild_hmtx(c.data, c.widths, c.space)) << c.name;
    // A short head is enough without a space request.
    EXPECT_TRUE(hmtx_fix::rebuild_hmtx(resized("head", 20), some, std::nullopt));
}

TEST(RebuildHmtx, NoSpaceGlyphPastTheGlyphLimit) {
    auto tables = font_tables(lettered(3));
    // The glyph count is a 16-bit field, so 65,535 leaves no room for another glyph. The space
    // request is then dropped, yet the metrics are still rebuilt and returned.
    set16(table_named(tables, "maxp").second, 4, 65535);
    const auto out = hmtx_fix::rebuild_hmtx(build_sfnt(tables), Widths{}, space_of(250, lettered(3)));
    ASSERT_TRUE(out);
    const Metrics m = metrics_of(*out);
    EXPECT_EQ(m.glyphs, 65535);
    // The input has long metrics for 3 glyphs only, and the rebuild still writes an entry for each
    // glyph that maxp claims.
    EXPECT_EQ(m.hmtx.size(), 65535u);
    EXPECT_EQ(m.hmtx.back().first, 102);  // the last long metric carried on
}
