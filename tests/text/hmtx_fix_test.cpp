#include "text/hmtx_fix.h"

#include <gtest/gtest.h>

#include "font_builder.h"
#include "text/sfnt.h"

using namespace fontfix;

namespace {

std::vector<Table> outline_and_bitmap_tables() {
    FontSpec s;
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
    EXPECT_EQ(sfnt::u16_at(*out, 6), 128);  // search range
    EXPECT_EQ(sfnt::u16_at(*out, 8), 3);    // entry selector
    EXPECT_EQ(sfnt::u16_at(*out, 10), 64);  // range shift
    EXPECT_EQ(dir->sfnt_version(), (sfnt::Tag{0, 1, 0, 0}));
    EXPECT_FALSE(dir->has(sfnt::tag("EBDT")));
    EXPECT_FALSE(dir->has(sfnt::tag("EBLC")));

    // Every kept table is there with its data, a correct checksum, in input
    // order, 4-aligned after the directory.
    std::size_t i = 0;
    std::uint32_t expect_offset = 12 + 16 * 12;
    for (const auto& [tag, data] : input_tables) {
        if (tag == "EBDT" || tag == "EBLC") continue;
        const auto rec = dir->record(i++);
        EXPECT_EQ(std::string(rec.tag.begin(), rec.tag.end()), tag);
        EXPECT_EQ(rec.offset, expect_offset) << tag;
        EXPECT_EQ(rec.length, data.size()) << tag;
        auto got = dir->table(rec.tag);
        ASSERT_TRUE(got) << tag;
        EXPECT_TRUE(std::equal(got->begin(), got->end(), data.begin(), data.end())) << tag;
        EXPECT_EQ(rec.checksum, hmtx_fix::table_checksum(data)) << tag;
        expect_offset += static_cast<std::uint32_t>((data.size() + 3) & ~std::size_t{3});
    }
    EXPECT_EQ(out->size(), expect_offset);
}

TEST(StripBitmapTables, NothingToDoOrNothingPossible) {
    FontSpec plain;
    plain.glyphs = basic_glyphs();
    const Bytes no_bitmaps = build_font(plain);

    std::vector<Table> bitmap_only = {{"EBDT", Bytes(8, 1)}, {"EBLC", Bytes(8, 2)}, {"head", Bytes(54, 0)}};
    Bytes truncated = build_sfnt(outline_and_bitmap_tables());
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
    FontSpec a;
    a.glyphs = basic_glyphs();
    a.name = "Member Zero";
    a.extra = {{"EBDT", Bytes(8, 1)}, {"EBLC", Bytes(8, 2)}};
    FontSpec b = a;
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
    looped.resize(52, 0x11);
    EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(looped, 1));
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
    const std::uint32_t shift = 16 * 199;
    for (int i = 0; i < 200; ++i) {
        for (char c : std::string("glyf")) hostile.push_back(static_cast<std::uint8_t>(c));
        be32(hostile, 0);
        be32(hostile, glyf_offset + shift);
        be32(hostile, static_cast<std::uint32_t>(big));
    }
    hostile.insert(hostile.end(), font.begin() + 12 + 32, font.end());
    ASSERT_TRUE(sfnt::fits(hostile.size(), glyf_offset + shift, big));
    EXPECT_FALSE(hmtx_fix::strip_bitmap_tables(hostile, 0));
}

TEST(TableChecksum, PadsLastWordWithZeros) {
    EXPECT_EQ(hmtx_fix::table_checksum(Bytes{}), 0u);
    EXPECT_EQ(hmtx_fix::table_checksum(Bytes{0, 0, 0, 1, 0x80}), 0x80000001u);
    EXPECT_EQ(hmtx_fix::table_checksum(Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 2}), 1u);
}

TEST(ExtractFace, CollectionMemberBecomesAFontOfItsOwn) {
    FontSpec a, b;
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
